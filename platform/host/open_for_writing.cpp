/*
 * Opens with O_NONBLOCK so a FIFO without a reader fails at once, then clears the flag so later
 * writes block.
 */
#include "platform/host/open_for_writing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace host {

int open_for_writing(const std::string &path, int flags, std::string &reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    struct stat status {};
    // ENXIO can also come from a socket or a missing device, hence the S_ISFIFO check.
    reason = errno == ENXIO && stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)
                 ? "a FIFO with no reader"
                 : std::strerror(errno);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace host
