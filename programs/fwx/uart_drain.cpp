/*
 * Steps the emulated PC until its transmitters are empty or the time limit is reached.
 */
#include "programs/fwx/uart_drain.h"

#include "platform/platform.h"

namespace host {

void let_uarts_drain(pc::Machine &machine) {
  interrupts_disable();
  // Steps this short overrun the last byte's end only slightly.
  const line::Picos step = line::byte_time(115200) / 4;
  for (line::Picos waited = 0; !machine.transmitters_empty() && waited < line::kPicosPerSecond; waited += step)
    machine.run_for(step);
}

}  // namespace host
