// The real lines fwx can put on the emulated UART: "tcp:HOST:PORT" for a
// TCP peer, anything else a serial device's path.
#ifndef FWX_HOST_REAL_LINE_H
#define FWX_HOST_REAL_LINE_H

#include <memory>
#include <string>

#include "platform/host/descriptor_line.h"

namespace host {

// Null with the reason in `error` when the line cannot be opened.
std::unique_ptr<DescriptorLine> open_real_line(const std::string &name, std::string &error);

}  // namespace host

#endif
