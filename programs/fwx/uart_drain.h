// On DOS the UART goes on shifting out what it holds after the program has
// gone; the emulated PC ends with the process, so before it does, it runs
// until every UART's transmitter (holding and shift register) is empty.
#ifndef FWX_HOST_UART_DRAIN_H
#define FWX_HOST_UART_DRAIN_H

#include "platform/pc/machine.h"

namespace host {

// With interrupts off: the program's routines take no part any more. A
// second of emulated time at most.
void let_uarts_drain(pc::Machine &machine);

}  // namespace host

#endif
