/*
 * Passes emulated time until the transmitters are empty, one second of it at most.
 */
#include "platform/host/uart_drain.h"

#include "platform/platform.h"

namespace host {

void let_uarts_drain(pc::Machine &machine) {
  // With interrupts off, no handler can feed them more.
  interrupts_disable();
  const pc::Picos step = pc::byte_time(115200) / 4;
  for (pc::Picos waited = 0; !machine.transmitters_empty() && waited < pc::kPicosPerSecond; waited += step)
    machine.run_for(step);
}

}  // namespace host
