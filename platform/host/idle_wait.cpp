/*
 * Waits on the key and line descriptors together, then takes input from whichever became readable,
 * stamping line bytes with the machine's current time.
 */
#include "platform/host/idle_wait.h"

#include "platform/host/wait_readable.h"

namespace host {

void wait_for_input(pc::Machine &machine, KeyInput &keys, DescriptorLine *line,
                    pc::Picos max_wait) {
  const int line_fd = line ? line->fd() : -1;
  const unsigned ready = wait_readable({keys.fd(), line_fd}, max_wait);
  if (ready & 1) keys.read_keys();
  if (ready & 2) line->pump(machine.now());
}

}  // namespace host
