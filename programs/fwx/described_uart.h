// The UART the command line describes (/c=, or /a= with /i=), read with the
// core's own parser before the emulated PC is built, so that this UART is the
// one wired to the line.
#ifndef FWX_PROGRAMS_FWX_DESCRIBED_UART_H
#define FWX_PROGRAMS_FWX_DESCRIBED_UART_H

#include <optional>

#include "platform/pc/machine.h"

namespace host {

// Empty when the base address cannot hold a UART's eight registers.
std::optional<pc::UartPlacement> described_uart(int argc, const char *const *argv);

}  // namespace host

#endif
