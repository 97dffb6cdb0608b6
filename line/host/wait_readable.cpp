#include "line/host/wait_readable.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>

#include <ctime>

#include "platform/host/process_exit.h"

namespace host {

unsigned wait_readable(std::initializer_list<int> fds, line::Picos max_wait) {
  // The kernel's default slack of 50 us would stretch every character time.
  static const bool sharpened = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
  (void)sharpened;

  pollfd waiting[4];
  unsigned entry_of[4];
  nfds_t count = 0;
  unsigned entry = 0;
  for (int fd : fds) {
    if (fd >= 0 && count < 4) {
      entry_of[count] = entry;
      waiting[count++] = {fd, POLLIN, 0};
    }
    ++entry;
  }
  exit_if_signalled();
  if (count == 0 && max_wait == line::kNever) return 0;

  timespec limit{};
  if (max_wait != line::kNever) {
    const line::Picos nanos = max_wait / 1000;
    limit.tv_sec = time_t(nanos / 1'000'000'000);
    limit.tv_nsec = long(nanos % 1'000'000'000);
  }
  // SIGIO (see input_signal.h) waits for the end of the sleep: a descriptor
  // that wakes it must be seen as readable, not as an interrupted wait.
  static const sigset_t without_input_signal = [] {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    sigaddset(&mask, SIGIO);
    return mask;
  }();
  const int woken = ppoll(waiting, count, max_wait == line::kNever ? nullptr : &limit, &without_input_signal);
  exit_if_signalled();
  if (woken <= 0) return 0;
  unsigned ready = 0;
  for (nfds_t i = 0; i < count; ++i)
    if (waiting[i].revents) ready |= 1u << entry_of[i];
  return ready;
}

}  // namespace host
