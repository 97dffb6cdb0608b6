#include "platform/host/idle_wait.h"

#include <poll.h>

#include <ctime>

namespace host {

void wait_for_input(pc::Machine &machine, KeyInput &keys, DescriptorLine *line,
                    pc::Picos max_wait) {
  pollfd waiting[2];
  nfds_t count = 0;
  if (keys.fd() >= 0) waiting[count++] = {keys.fd(), POLLIN, 0};
  const int line_fd = line ? line->wake_fd() : -1;
  if (line_fd >= 0) waiting[count++] = {line_fd, POLLIN, 0};
  if (count == 0 && max_wait == pc::kNever) return;

  timespec limit{};
  if (max_wait != pc::kNever) {
    const pc::Picos nanos = max_wait / 1000;
    limit.tv_sec = time_t(nanos / 1'000'000'000);
    limit.tv_nsec = long(nanos % 1'000'000'000);
  }
  if (ppoll(waiting, count, max_wait == pc::kNever ? nullptr : &limit, nullptr) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (!waiting[i].revents) continue;
    if (waiting[i].fd == line_fd) {
      line->pump(machine.now());
    } else {
      keys.read_keys();
    }
  }
}

}  // namespace host
