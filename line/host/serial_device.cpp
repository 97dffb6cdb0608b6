#include "line/host/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "platform/host/process_exit.h"

namespace host {

namespace {

struct Speed {
  uint32_t bit_rate;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// Divisors that give no standard rate get the nearest one below.
speed_t speed_code(uint32_t bit_rate) {
  speed_t code = kSpeeds[0].code;
  for (const Speed &speed : kSpeeds)
    if (speed.bit_rate <= bit_rate) code = speed.code;
  return code;
}

// The settings each open device had before we took it, put back when it is
// closed. A plain table: a signal handler reads it.
struct Saved {
  volatile int fd = -1;
  termios settings{};
};
Saved saved_settings[4];

Saved *saved_for(int fd) {
  for (Saved &saved : saved_settings)
    if (saved.fd == fd) return &saved;
  return nullptr;
}

// The user may not open the device: say which group may, when that is it.
std::string permission_reason(const std::string &path) {
  std::string reason = std::strerror(EACCES);
  struct stat device {};
  if (stat(path.c_str(), &device) != 0) return reason;
  const group *owner = getgrgid(device.st_gid);
  std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
  groups.resize(size_t(std::max(getgroups(int(groups.size()), groups.data()), 0)));
  groups.push_back(getegid());
  return reason + group_hint(device.st_gid, owner ? owner->gr_name : nullptr, groups);
}

}  // namespace

const char kDeviceInUse[] = "in use by another program";

std::string group_hint(gid_t device_group, const char *group_name,
                       const std::vector<gid_t> &user_groups) {
  if (!group_name || std::find(user_groups.begin(), user_groups.end(), device_group) != user_groups.end())
    return "";
  return std::string(" (the device belongs to group ") + group_name + "; add yourself to it)";
}

int serial_device_open(const std::string &path, std::string &error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // EBUSY: another program has set TIOCEXCL on it.
    error = errno == EBUSY ? kDeviceInUse : errno == EACCES ? permission_reason(path) : std::strerror(errno);
    return -1;
  }
  Saved *free_place = saved_for(-1);
  if (!isatty(fd) || !free_place || tcgetattr(fd, &free_place->settings) != 0) {
    error = "not a serial device";
    close(fd);
    return -1;
  }
  // The lock picocom and pyserial honour; TIOCEXCL keeps out those that do not.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? kDeviceInUse : std::strerror(errno);
    close(fd);
    return -1;
  }
  free_place->fd = fd;
  on_last_rites(serial_device_restore_all);
  ioctl(fd, TIOCEXCL);
  if (!serial_device_make_raw(fd)) {
    error = "not a serial device";
    serial_device_close(fd);
    return -1;
  }
  return fd;
}

void serial_device_close(int fd) {
  // What is written leaves first, for a second at most: a line held by flow
  // control or a stuck adapter must not hold the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (serial_device_queued(fd) > 0 && std::chrono::steady_clock::now() < deadline)
    poll(nullptr, 0, 1);
  if (Saved *saved = saved_for(fd)) {
    tcsetattr(fd, TCSANOW, &saved->settings);
    saved->fd = -1;
  }
  ioctl(fd, TIOCNXCL);
  close(fd);
}

void serial_device_restore_all() {
  for (Saved &saved : saved_settings)
    if (saved.fd >= 0) tcsetattr(saved.fd, TCSANOW, &saved.settings);
}

bool serial_device_make_raw(int fd) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  line.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  // With VMIN 0 an empty read returns 0, which would look like a hang-up;
  // with 1 it fails with EAGAIN on the non-blocking descriptor instead.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &line) == 0;
}

void serial_device_set_rate(int fd, uint32_t bit_rate) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return;
  const speed_t code = speed_code(bit_rate);
  if (cfgetospeed(&line) == code && cfgetispeed(&line) == code) return;
  cfsetispeed(&line, code);
  cfsetospeed(&line, code);
  tcsetattr(fd, TCSADRAIN, &line);
}

uint32_t serial_device_rate(int fd) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return 0;
  const speed_t code = cfgetispeed(&line) ? cfgetispeed(&line) : cfgetospeed(&line);
  for (const Speed &speed : kSpeeds)
    if (speed.code == code) return speed.bit_rate;
  return 0;
}

void serial_device_set_modem_lines(int fd, bool dtr, bool rts) {
  int raise = 0, lower = 0;
  (dtr ? raise : lower) |= TIOCM_DTR;
  (rts ? raise : lower) |= TIOCM_RTS;
  // A pty has no modem lines; the ioctls fail there and that is fine.
  if (raise) ioctl(fd, TIOCMBIS, &raise);
  if (lower) ioctl(fd, TIOCMBIC, &lower);
}

bool serial_device_is_pty(int fd) {
  struct stat device {};
  // The majors of Unix 98 pty slaves.
  return fstat(fd, &device) == 0 && S_ISCHR(device.st_mode) && major(device.st_rdev) >= 136 &&
         major(device.st_rdev) <= 143;
}

int serial_device_queued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

bool serial_device_sent_all(int fd) {
  if (serial_device_queued(fd) > 0) return false;
  unsigned status = 0;
  return ioctl(fd, TIOCSERGETLSR, &status) != 0 || (status & TIOCSER_TEMT);
}

}  // namespace host
