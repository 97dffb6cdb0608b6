#include "platform/host/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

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

}  // namespace

int serial_device_open(const std::string &path, std::string &error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (!isatty(fd) || !serial_device_make_raw(fd)) {
    error = "not a serial device";
    close(fd);
    return -1;
  }
  return fd;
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
  int raise = 0, drop = 0;
  (dtr ? raise : drop) |= TIOCM_DTR;
  (rts ? raise : drop) |= TIOCM_RTS;
  // A pty has no modem lines; the ioctls fail there and that is fine.
  if (raise) ioctl(fd, TIOCMBIS, &raise);
  if (drop) ioctl(fd, TIOCMBIC, &drop);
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

}  // namespace host
