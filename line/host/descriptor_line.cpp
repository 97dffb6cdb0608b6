/*
 * Moves bytes through one owned descriptor and keeps the first failure as the reason the line was
 * lost; once lost() holds, reading and writing return 0 without a system call.
 */
#include "line/host/descriptor_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

// The qualified call runs this class's close, not a subclass's: that part is already destroyed
// here.
DescriptorLine::~DescriptorLine() { DescriptorLine::close(); }

void DescriptorLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int DescriptorLine::release() { return std::exchange(fd_, -1); }

// A return of 0 covers both a full descriptor and a lost one; lost() tells them apart.
size_t DescriptorLine::write_some(const uint8_t *bytes, size_t count) {
  if (lost()) return 0;
  const ssize_t written = write(fd_, bytes, count);
  if (written >= 0) return size_t(written);
  if (errno != EAGAIN && errno != EINTR) mark_lost(failure(errno));
  return 0;
}

size_t DescriptorLine::read_some(uint8_t *bytes, size_t capacity) {
  if (lost()) return 0;
  const ssize_t count = read(fd_, bytes, capacity);
  if (count > 0) return size_t(count);
  if (count == 0) {
    mark_lost(end_of_input());
  } else if (errno != EAGAIN && errno != EINTR) {
    mark_lost(failure(errno));
  }
  return 0;
}

int DescriptorLine::unread() const {
  int count = 0;
  return !lost() && ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
}

std::string DescriptorLine::failure(int error) const { return std::strerror(error); }

void DescriptorLine::mark_lost(std::string reason) {
  if (lost_reason_.empty()) lost_reason_ = std::move(reason);
}

}  // namespace host
