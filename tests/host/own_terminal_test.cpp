// fwx's own terminal given as its line, by any name: refused before anything
// is changed, and the terminal left cooked. Before, fwx exited 15 and left
// it raw at 9600 bit/s.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/support/pty.h"
#include "tests/support/run_program.h"

namespace {

struct TerminalRun {
  std::string shown;  // what the terminal received
  int exit_code = -1;
  bool settings_kept = false;
};

// fwx in a session of its own with a new pty as its controlling terminal and
// standard streams; the line named by `line_for(slave path)`.
TerminalRun run_with_line(const std::function<std::string(const std::string &)> &line_for) {
  int master = -1, slave = -1;
  TerminalRun run;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  termios before{};
  tcgetattr(slave, &before);
  const std::string line = line_for(ttyname(slave));
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd : {0, 1, 2}) dup2(slave, fd);
    close(master);
    close(slave);
    setenv("FWX_LINE", line.c_str(), 1);
    execl(FWX_PROGRAM, FWX_PROGRAM, "/q", "/b=57600", nullptr);
    _exit(127);
  }
  close(slave);
  char buffer[4096];
  // The pty reads EIO once the program and its descriptors are gone.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    run.shown.append(buffer, size_t(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  termios after{};
  run.settings_kept = tcgetattr(master, &after) == 0 && fwx_test::same_settings(before, after);
  close(master);
  return run;
}

TEST(OwnTerminal, TheLineCannotBeTheTerminalFwxRunsIn) {
  const std::string link = fwx_test::scratch_directory() + "/modem";
  struct Case {
    const char *name;
    std::function<std::string(const std::string &)> line_for;
  };
  const Case cases[] = {
      {"its path", [](const std::string &tty) { return tty; }},
      {"/dev/tty", [](const std::string &) { return std::string("/dev/tty"); }},
      {"a link to it",
       [&link](const std::string &tty) {
         unlink(link.c_str());
         return symlink(tty.c_str(), link.c_str()) == 0 ? link : "no link";
       }},
      {"standard input", [](const std::string &) { return std::string("/dev/stdin"); }},
  };
  for (const Case &c : cases) {
    std::string line;
    const TerminalRun run = run_with_line([&](const std::string &tty) { return line = c.line_for(tty); });
    EXPECT_EQ(run.exit_code, 2) << c.name << "\n" << run.shown;
    EXPECT_EQ(run.shown, "fwx: line " + line + " is fwx's own terminal\r\n") << c.name;
    EXPECT_TRUE(run.settings_kept) << c.name;
  }
}

}  // namespace
