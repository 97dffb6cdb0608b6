#include "programs/fwx/own_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace host {

namespace {

// The controlling terminal's device, from the seventh field of
// /proc/self/stat (after the command name, which may hold spaces); 0: none.
dev_t controlling_terminal() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  unsigned long tty_nr = 0;
  char state = 0;
  long parent = 0, group = 0, session = 0;
  if (std::sscanf(stat.c_str() + name_end + 1, " %c %ld %ld %ld %lu", &state, &parent, &group, &session,
                  &tty_nr) != 5)
    return 0;
  // The kernel's encoding: minor in bits 0-7 and 20-31, major in bits 8-19.
  return makedev((tty_nr >> 8) & 0xFFF, (tty_nr & 0xFF) | ((tty_nr >> 12) & 0xFFF00));
}

}  // namespace

bool is_own_terminal(const std::string &path) {
  struct stat line {};
  if (stat(path.c_str(), &line) != 0 || !S_ISCHR(line.st_mode)) return false;
  const dev_t terminal = controlling_terminal();
  // /dev/tty stands for the controlling terminal, whichever it is.
  if (line.st_rdev == makedev(5, 0)) return terminal != 0;
  if (terminal != 0 && line.st_rdev == terminal) return true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (isatty(fd) && fstat(fd, &stream) == 0 && stream.st_rdev == line.st_rdev) return true;
  }
  return false;
}

}  // namespace host
