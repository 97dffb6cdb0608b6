// A pty for a test that stands at the far end of a line: the test keeps the
// master, a program opens the path.
#ifndef FWX_TESTS_PTY_H
#define FWX_TESTS_PTY_H

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <string>

namespace fwx_test {

struct PtyEnds {
  int master = -1;
  std::string path;  // the slave side
};

inline PtyEnds open_pty() {
  PtyEnds ends;
  ends.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ends.master < 0 || grantpt(ends.master) != 0 || unlockpt(ends.master) != 0) return ends;
  ends.path = ptsname(ends.master);
  return ends;
}

// The settings a program would find changed if they differ.
inline bool same_settings(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace fwx_test

#endif
