// The bytes fwx sends to a terminal (a pty of the test's own): one carriage
// return per line end, and the progress bar's line ended when standard
// output goes to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace {

struct TerminalRun {
  std::string shown;  // what the terminal received
  int exit_code = -1;
};

// Runs fwx on the virtual clock with a new pty as its controlling terminal
// and standard streams; `output_file`, when given, takes standard output.
TerminalRun run_on_terminal(const std::vector<std::string> &arguments, bool onlcr,
                            const std::string &output_file = "") {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    termios line{};
    tcgetattr(STDOUT_FILENO, &line);
    if (onlcr) {
      line.c_oflag |= OPOST | ONLCR;
    } else {
      line.c_oflag &= ~tcflag_t(ONLCR);
    }
    tcsetattr(STDOUT_FILENO, TCSANOW, &line);
    if (!output_file.empty()) {
      const int file = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(file, STDOUT_FILENO);
      close(file);
    }
    setenv("FWX_CLOCK", "virtual", 1);
    std::vector<char *> argv{const_cast<char *>(FWX_PROGRAM)};
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(FWX_PROGRAM, argv.data());
    _exit(127);
  }
  TerminalRun run;
  char buffer[4096];
  // The pty reads EIO once the program and its descriptors are gone.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    run.shown.append(buffer, size_t(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

size_t count(const std::string &text, const std::string &part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Drops the ANSI sequences (cursor shape, colours) from what a terminal got.
std::string without_sequences(const std::string &shown) {
  std::string text;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\x1b') {
      text += shown[i];
      continue;
    }
    while (i < shown.size() && !std::isalpha(static_cast<unsigned char>(shown[i + 1]))) ++i;
    ++i;
  }
  return text;
}

TEST(TerminalBytes, OneCarriageReturnPerLineEndWhetherOrNotTheTerminalAddsOne) {
  struct Case {
    std::string option;
    int exit_code;
    const char *line;  // a line it shows, with its end
  };
  const Case cases[] = {
      {"/?", 3, "      /q   : Quiet switch for use with batch files\r\n"},
      {"/p", 0, "Validation sequence passed!\r\n"},
  };
  for (bool onlcr : {true, false}) {
    for (const Case &c : cases) {
      const TerminalRun run = run_on_terminal({c.option}, onlcr);
      const std::string what = c.option + (onlcr ? " onlcr" : " -onlcr");
      EXPECT_EQ(run.exit_code, c.exit_code) << what;
      EXPECT_NE(run.shown.find(c.line), std::string::npos) << what;
      EXPECT_EQ(count(run.shown, "\r\r"), 0u) << what;
      // The terminal's own return makes every line feed CR LF.
      if (onlcr) {
        EXPECT_EQ(count(run.shown, "\r\n"), count(run.shown, "\n")) << what;
      }
    }
  }
}

TEST(TerminalBytes, TheBarEndsItsOwnLineWhenStandardOutputIsAFile) {
  const std::string file = fwx_test::scratch_directory() + "/output";
  const TerminalRun run = run_on_terminal({"/p"}, true, file);
  EXPECT_EQ(run.exit_code, 0);
  std::string bar;
  for (int i = 0; i < 50; ++i) bar += "█";
  const std::string shown = without_sequences(run.shown);
  EXPECT_EQ(shown.find(bar + "\r\n"), shown.find("█")) << run.shown;
  const std::string text = fwx_test::file_text(file);
  EXPECT_NE(text.find("Modem reports successful download!"), std::string::npos);
  EXPECT_EQ(text.find("█"), std::string::npos);
}

}  // namespace
