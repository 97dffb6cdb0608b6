// A serial device is ours alone while open, and is left with its own
// settings; a device the user may not open names the group that may.
#include "line/host/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"

namespace {

// A pty whose other side the test holds, in cooked mode at 2400 bit/s.
class Pty {
 public:
  Pty() {
    const fwx_test::PtyEnds pty = fwx_test::open_pty();
    master_ = pty.master;
    path_ = pty.path;
    const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave, &own_);
    cfsetispeed(&own_, B2400);
    cfsetospeed(&own_, B2400);
    own_.c_lflag |= ECHO | ICANON;
    tcsetattr(slave, TCSANOW, &own_);
    tcgetattr(slave, &own_);
    close(slave);
  }
  ~Pty() { close(master_); }
  const std::string &path() const { return path_; }
  // The slave's settings now, compared with those it had.
  bool has_own_settings() const {
    const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios now{};
    tcgetattr(slave, &now);
    close(slave);
    return fwx_test::same_settings(now, own_);
  }

 private:
  int master_ = -1;
  std::string path_;
  termios own_{};
};

TEST(SerialDevice, OursAloneWhileOpenAndLeftWithItsOwnSettings) {
  Pty pty;
  std::string error;
  const int fd = host::serial_device_open(pty.path(), error);
  ASSERT_GE(fd, 0) << error;
  EXPECT_FALSE(pty.has_own_settings());  // raw at the line's rate meanwhile

  // Another program: one that honours the lock, and one more of ours.
  const int other = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (other >= 0) {  // as root TIOCEXCL lets it open; the lock still stands
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  std::string second_error;
  EXPECT_LT(host::serial_device_open(pty.path(), second_error), 0);
  EXPECT_EQ(second_error, host::kDeviceInUse);

  host::serial_device_close(fd);
  EXPECT_TRUE(pty.has_own_settings());
  const int again = host::serial_device_open(pty.path(), error);
  EXPECT_GE(again, 0) << error;
  host::serial_device_close(again);
}

TEST(SerialDevice, ADeviceHeldByAnotherProgramIsInUse) {
  Pty pty;
  const int holder = open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  std::string error;
  EXPECT_LT(host::serial_device_open(pty.path(), error), 0);
  EXPECT_EQ(error, host::kDeviceInUse);
  close(holder);
}

TEST(SerialDevice, PermissionHintNamesTheGroupTheUserIsNotIn) {
  struct Case {
    gid_t device_group;
    const char *name;
    std::vector<gid_t> user_groups;
    std::string hint;
  };
  const Case cases[] = {
      {20, "dialout", {1000, 24}, " (the device belongs to group dialout; add yourself to it)"},
      {20, "dialout", {1000, 20}, ""},  // in the group: the reason is something else
      {20, nullptr, {1000}, ""},        // a group without a name says nothing useful
      {5, "tty", {}, " (the device belongs to group tty; add yourself to it)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(host::group_hint(c.device_group, c.name, c.user_groups), c.hint) << c.device_group;
}

}  // namespace
