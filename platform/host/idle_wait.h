// The emulated PC's idle hook on the host: sleeps until a key or a line byte
// arrives or the time is up, and feeds in what came.
#ifndef FWX_HOST_IDLE_WAIT_H
#define FWX_HOST_IDLE_WAIT_H

#include "platform/host/descriptor_line.h"
#include "platform/host/key_input.h"
#include "platform/pc/machine.h"

namespace host {

// `line` may be null (the simulated modem needs no waiting on).
void wait_for_input(pc::Machine &machine, KeyInput &keys, DescriptorLine *line, pc::Picos max_wait);

}  // namespace host

#endif
