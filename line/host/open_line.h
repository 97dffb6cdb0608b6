// The real lines fwx can put on the emulated UART: "tcp:HOST:PORT" (or
// "socket://HOST:PORT") for raw bytes over TCP, "rfc2217:HOST:PORT" (or
// "rfc2217://HOST:PORT") for a telnet COM-PORT-OPTION server, anything else
// a serial device's path.
#ifndef FWX_HOST_OPEN_LINE_H
#define FWX_HOST_OPEN_LINE_H

#include <memory>
#include <string>

#include "line/host/real_line.h"

namespace host {

// Null with the reason in `error` when the line cannot be opened.
std::unique_ptr<RealLine> open_real_line(const std::string &name, std::string &error);

}  // namespace host

#endif
