/*
 * Writes what the descriptor takes, cuts that off the front and repeats.
 */
#include "platform/host/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace host {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd writable{fd, POLLOUT, 0};
      // The result is ignored: after 100 ms at most, write() is tried again anyway.
      poll(&writable, 1, 100);
      continue;
    }
    if (written <= 0) return false;
    text.remove_prefix(size_t(written));
  }
  return true;
}

}  // namespace host
