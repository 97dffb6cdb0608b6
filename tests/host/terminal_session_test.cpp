// fwx in a real terminal (tmux): the settings screen, the keys it ignores,
// the answer N, the terminal handed back as it was however fwx ends or
// stops, and nothing written to a terminal it did not draw on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_program.h"

namespace {

std::string shell_output(const std::string &command) {
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

class TmuxSession {
 public:
  // Runs `command` in a shell in a new 100 x 30 tmux session of its own.
  // Each session has a server of its own: one being killed must not race the next.
  explicit TmuxSession(const std::string &command)
      : server_("fwx-host-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions_)) {
    EXPECT_EQ(std::system((tmux() + " new-session -d -x 100 -y 30 '" + command + "'").c_str()), 0);
  }
  // The server may have ended with its session already.
  ~TmuxSession() { EXPECT_EQ(std::system((tmux() + " kill-server 2>/dev/null || true").c_str()), 0); }

  std::string screen() const { return shell_output(tmux() + " capture-pane -p"); }
  bool cursor_shown() const {
    return shell_output(tmux() + " display -p '#{cursor_flag}'") == "1\n";
  }
  void keys(const std::string &keys) const {
    EXPECT_EQ(std::system((tmux() + " send-keys " + keys).c_str()), 0) << keys;
  }
  // Every byte written to the pane from now on goes to `path`.
  void record_output(const std::string &path) const {
    EXPECT_EQ(std::system((tmux() + " pipe-pane -o 'cat >> " + path + "'").c_str()), 0);
  }
  std::string pane_tty() const {
    std::string tty = shell_output(tmux() + " display -p '#{pane_tty}'");
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }

  // Polls the screen until `text` shows, for at most ten seconds.
  bool shows(const std::string &text, int seconds = 10) const {
    for (int i = 0; i < seconds * 20; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux() const { return "tmux -L " + server_; }
  static inline int sessions_ = 0;
  std::string server_;
};

// Runs fwx between two records of the terminal's settings; its process id
// goes to `pid`.
std::string between_stty(const std::string &scratch, const std::string &environment) {
  return "stty -a > " + scratch + "/before; sh -c \"echo \\$\\$ > " + scratch + "/pid; exec env " +
         environment + " " FWX_PROGRAM "\"; echo EXIT=$?; stty -a > " + scratch +
         "/after; sleep 60";
}

TEST(TerminalSession, SettingsScreenIgnoresOtherKeysAndBreakAndNAborts) {
  const std::string scratch = fwx_test::scratch_directory();
  TmuxSession session(between_stty(scratch, "FWX_CLOCK=virtual"));
  // capture-pane drops trailing blanks.
  ASSERT_TRUE(session.shows("DOWNLOAD USING THESE SETTINGS? (Y/N) :")) << session.screen();
  const std::string asked = session.screen();
  EXPECT_NE(asked.find("Kelvane Modem Software Downloader"), std::string::npos);
  EXPECT_NE(asked.find("  COM Port   : 2\n  IRQ Number : 3\n  Base Addr  : 0x2F8\n"
                       "  Bit Rate   : 57600 bps\n"),
            std::string::npos)
      << asked;

  // Ctrl-C is a break request, which the prompt swallows.
  session.keys("x Enter C-c");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(session.screen(), asked);

  session.keys("n");
  ASSERT_TRUE(session.shows("EXIT=")) << session.screen();
  const std::string ended = session.screen();
  EXPECT_NE(
      ended.find("DOWNLOAD USING THESE SETTINGS? (Y/N) : N\nDownload Aborted by User\nUsage :"),
      std::string::npos)
      << ended;
  EXPECT_NE(ended.find("EXIT=1"), std::string::npos) << ended;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second stty
  const std::string before = fwx_test::file_text(scratch + "/before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(fwx_test::file_text(scratch + "/after"), before);
}

TEST(TerminalSession, KilledMidDownloadItGivesTheTerminalBack) {
  const std::string scratch = fwx_test::scratch_directory();
  TmuxSession session(between_stty(scratch, "FWX_CLOCK=real"));
  ASSERT_TRUE(session.shows("(Y/N) :")) << session.screen();
  session.keys("y");
  // The transmission hides the cursor; the kill comes while it is hidden.
  ASSERT_TRUE(session.shows("Transmitting Loader...")) << session.screen();
  EXPECT_FALSE(session.cursor_shown());
  const std::string pid = fwx_test::file_text(scratch + "/pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  ASSERT_TRUE(session.shows("EXIT=143")) << session.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second stty
  EXPECT_TRUE(session.cursor_shown());
  EXPECT_EQ(fwx_test::file_text(scratch + "/after"), fwx_test::file_text(scratch + "/before"));
}

// Any signal that ends fwx, at the settings question (raw keys) or while
// the modem code goes out (keys held for the shell): the terminal as it was,
// the cursor shown, a line on standard error and a report line that says
// so, with the image bytes the modem really took.
TEST(TerminalSession, EverySignalThatEndsItGivesTheTerminalBackAndIsReported) {
  const struct {
    int signal_number;
    const char *name;
    const char *wait_for;  // on the screen before the signal
    const char *phase;
  } cases[] = {
      {SIGUSR2, "SIGUSR2", "(Y/N) :", "image_check"},
      {SIGPROF, "SIGPROF", "(Y/N) :", "image_check"},
      {SIGUSR1, "SIGUSR1", "Transmitting Modem Code...", "modem_code"},
      {SIGHUP, "SIGHUP", "Transmitting Modem Code...", "modem_code"},
  };
  for (const auto &c : cases) {
    const std::string scratch = fwx_test::scratch_directory();
    TmuxSession session(between_stty(scratch, "FWX_CLOCK=real FWX_REPORT=" + scratch + "/report 2> " +
                                                  scratch + "/errors"));
    ASSERT_TRUE(session.shows("(Y/N) :")) << session.screen();
    if (std::string(c.phase) != "image_check") session.keys("y");
    ASSERT_TRUE(session.shows(c.wait_for)) << c.name << "\n" << session.screen();
    const std::string pid = fwx_test::file_text(scratch + "/pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(kill(std::stoi(pid), c.signal_number), 0);
    ASSERT_TRUE(session.shows("EXIT=" + std::to_string(128 + c.signal_number))) << c.name << "\n" << session.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second stty
    EXPECT_TRUE(session.cursor_shown()) << c.name;
    EXPECT_EQ(fwx_test::file_text(scratch + "/after"), fwx_test::file_text(scratch + "/before")) << c.name;

    const std::string errors = fwx_test::file_text(scratch + "/errors");
    EXPECT_TRUE(errors.starts_with(std::string("fwx: ended by ") + c.name)) << errors;
    const auto reports = fwx_test::read_json_lines(fwx_test::file_text(scratch + "/report"));
    ASSERT_TRUE(reports && reports->size() == 1) << c.name;
    const fwx_test::FlatJson &report = reports->front();
    EXPECT_EQ(report.at("exit_code"), std::to_string(128 + c.signal_number)) << c.name;
    EXPECT_EQ(report.at("status"), "null") << c.name;
    EXPECT_EQ(report.at("message"), "null") << c.name;
    EXPECT_EQ(report.at("phase"), c.phase) << c.name;
    EXPECT_EQ(report.at("cause"), "signal") << c.name;
    EXPECT_EQ(report.at("signal"), c.name) << c.name;
    EXPECT_EQ("fwx: " + report.at("reason") + "\n", errors) << c.name;
    for (const std::string image : {"loader", "modem_code"})
      EXPECT_EQ(report.at("bytes_sent." + image), report.at("modem.image_bytes." + image)) << c.name;
    if (std::string(c.phase) == "modem_code") {
      EXPECT_NE(report.at("bytes_sent.modem_code"), "0") << c.name;
    }
  }
}

// With standard output and error elsewhere and nothing drawn, not one byte
// reaches the terminal: no colours reset, no cursor shown, in no log.
TEST(TerminalSession, NothingIsWrittenToATerminalItDidNotDrawOn) {
  const std::string scratch = fwx_test::scratch_directory();
  TmuxSession session("sleep 1; FWX_CLOCK=virtual " FWX_PROGRAM " /q > " + scratch + "/output 2>&1; echo EXIT=$?; sleep 60");
  session.record_output(scratch + "/terminal");
  ASSERT_TRUE(session.shows("EXIT=0")) << session.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // what tmux still passes on
  EXPECT_NE(fwx_test::file_text(scratch + "/output").find("Modem reports successful download!"), std::string::npos);
  const std::string terminal = fwx_test::file_text(scratch + "/terminal");
  EXPECT_EQ(terminal.find('\x1b'), std::string::npos) << terminal;
  EXPECT_TRUE(terminal.starts_with("EXIT=0")) << terminal;
}

// The terminal's settings as the pane has them now.
std::string pane_settings(const TmuxSession &session) {
  return shell_output("stty -a -F " + session.pane_tty());
}

// As a user's shell runs it: a job of its own that a stop hands back to the
// shell (which records the terminal) and `fg` continues.
std::string as_a_job(const std::string &scratch) {
  return "stty -a > " + scratch + "/before; bash -c \"set -m; FWX_CLOCK=real " FWX_PROGRAM
         " & echo \\$! > " + scratch + "/pid; fg; stty -a > " + scratch +
         "/stopped; fg; echo EXIT=\\$?\"; stty -a > " + scratch + "/after; sleep 60";
}

TEST(TerminalSession, StoppedItGivesTheTerminalBackAndContinuedItTakesItAgain) {
  // At the settings question (raw keys) and while the loader goes out (keys held).
  for (const bool downloading : {false, true}) {
    const std::string scratch = fwx_test::scratch_directory();
    TmuxSession session(as_a_job(scratch));
    ASSERT_TRUE(session.shows("(Y/N) :")) << session.screen();
    if (downloading) {
      session.keys("y");
      ASSERT_TRUE(session.shows("Transmitting Loader...")) << session.screen();
    }
    const std::string taken = pane_settings(session);
    const bool cursor_hidden = !session.cursor_shown();
    EXPECT_EQ(cursor_hidden, downloading);
    const std::string before = fwx_test::file_text(scratch + "/before");
    ASSERT_FALSE(before.empty());
    ASSERT_NE(taken, before);
    const pid_t pid = std::stoi(fwx_test::file_text(scratch + "/pid"));

    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    // The shell's `fg` continues it: its keys again, the cursor as it was drawn.
    bool continued = false;
    for (int i = 0; i < 100 && !continued; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continued = !fwx_test::file_text(scratch + "/stopped").empty() &&
                  pane_settings(session) == taken && session.cursor_shown() != cursor_hidden;
    }
    EXPECT_EQ(fwx_test::file_text(scratch + "/stopped"), before) << downloading;
    EXPECT_TRUE(continued) << downloading;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(session.shows("EXIT=143")) << session.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the second stty
    EXPECT_EQ(fwx_test::file_text(scratch + "/after"), before) << downloading;
  }
}

// While the modem is being programmed (here a modem that never answers, so
// the handshake holds the lock for about 10 s), what is typed stays for the
// shell and Ctrl-C only explains, once.
TEST(TerminalSession, WhileProgrammingKeysStayForTheShellAndCtrlCExplainsOnce) {
  const std::string scratch = fwx_test::scratch_directory();
  TmuxSession session("stty -a > " + scratch + "/before; FWX_MODEM=answer=none " FWX_PROGRAM
                      " /q 2> " + scratch + "/errors; echo EXIT=$?; stty -a > " + scratch +
                      "/after; read typed; echo TYPED=$typed; sleep 60");
  ASSERT_TRUE(session.shows("Looking for modem...")) << session.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the lock is in place
  session.keys("-l 'hello shell'");
  session.keys("Enter C-c");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.keys("C-c");
  ASSERT_TRUE(session.shows("EXIT=") || session.shows("EXIT=")) << session.screen();
  ASSERT_TRUE(session.shows("TYPED=")) << session.screen();
  const std::string screen = session.screen();
  EXPECT_NE(screen.find("EXIT=15\nTYPED=hello shell\n"), std::string::npos) << screen;
  // Not echoed while the program ran.
  EXPECT_EQ(screen.find("hello"), screen.find("TYPED=hello") + 6) << screen;
  const std::string errors = fwx_test::file_text(scratch + "/errors");
  const std::string notice = "cannot be interrupted";
  const size_t first = errors.find(notice);
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find(notice, first + 1), std::string::npos) << errors;
  EXPECT_NE(errors.find("Ctrl-\\"), std::string::npos) << errors;
  EXPECT_NE(errors.find("kill "), std::string::npos) << errors;
  EXPECT_EQ(fwx_test::file_text(scratch + "/after"), fwx_test::file_text(scratch + "/before"));
}

// Ctrl-C while the modem code goes out (held here by XOFF for about 8 s):
// the notice on lines of its own, and below it the bar again, whole, going
// on where it was.
TEST(TerminalSession, CtrlCDuringTheModemCodeKeepsTheProgressBarWhole) {
  TmuxSession session("FWX_MODEM=code.xoff=150@20000,code.error=29@40000 " FWX_PROGRAM
                      " /p /b=115200; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(session.shows("Transmitting Modem Code...")) << session.screen();
  ASSERT_TRUE(session.shows("\u2588\u2588\u2588")) << session.screen();  // three blocks: held now
  session.keys("C-c");
  // The hold, then the flash's own pace to the error: longer than a screen.
  ASSERT_TRUE(session.shows("EXIT=29", 40)) << session.screen();
  const std::string screen = session.screen();
  const size_t notice = screen.find("cannot be interrupted");
  ASSERT_NE(notice, std::string::npos) << screen;
  // The first line after the notice is the bar: two blanks, 50 cells, full
  // blocks then empty ones, more blocks than before the Ctrl-C.
  size_t line = screen.find('\n', notice) + 1;
  while (screen.compare(line, 2, "  ") != 0) line = screen.find('\n', line) + 1;
  const std::string bar = screen.substr(line, screen.find('\n', line) - line);
  const std::string full = "\u2588", empty = "\u2591";
  size_t at = 2, blocks = 0, cells = 0;
  while (bar.compare(at, full.size(), full) == 0) at += full.size(), ++blocks, ++cells;
  while (bar.compare(at, empty.size(), empty) == 0) at += empty.size(), ++cells;
  EXPECT_EQ(cells, 50u) << screen;
  EXPECT_GE(blocks, 6u) << screen;
  EXPECT_EQ(bar.find_first_not_of(' ', at), std::string::npos) << screen;
}

}  // namespace
