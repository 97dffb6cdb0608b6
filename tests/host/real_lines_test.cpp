// fwx against fwx-modem on real lines (a pty and TCP on 127.0.0.1) on the
// real clock, and lines that cannot be opened.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/trace_file.h"

namespace {

const std::vector<std::string> kQuietFast = {"/q", "/b=115200"};

const std::string kQuietDownload =
    "  Looking for modem...\n"
    "  Waiting for modem to reset...\n"
    "  Looking for modem...\n"
    "  Modem reports successful download!\n";

// fwx-modem in the background: its first line says where it serves; what
// it prints afterwards is collected when it ends.
class ModemProgram {
 public:
  ModemProgram(const std::vector<std::string> &arguments) {
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char *> argv{const_cast<char *>(FWX_MODEM_PROGRAM)};
      for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(FWX_MODEM_PROGRAM, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    first_line_ = read_until("\n", 5000);
  }
  ~ModemProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  const std::string &first_line() const { return first_line_; }

  // Waits for it to end; its output after the first line and its exit code.
  std::pair<std::string, int> finish(int timeout_ms = 10000) {
    std::string rest = read_until("", timeout_ms);
    kill(pid_, SIGKILL);  // if it did not end by itself, the test fails on its output
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return {rest, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

 private:
  // Reads until `end` is seen (empty: until the output closes).
  std::string read_until(const std::string &end, int timeout_ms) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (end.empty() || text.find(end) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0) break;
      char c;
      if (read(out_, &c, 1) != 1) break;
      text += c;
    }
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string first_line_;
};

std::string listening_port(const std::string &line) {
  const size_t colon = line.rfind(':');
  return colon == std::string::npos ? "" : line.substr(colon + 1, line.find('\n') - colon - 1);
}

fwx_test::ProgramRun fwx_on(const std::string &line, const std::vector<std::string> &arguments) {
  fwx_test::ProgramOptions options;
  options.environment = {{"FWX_LINE", line}};
  options.timeout_seconds = 120;
  return fwx_test::run_program(FWX_PROGRAM, arguments, options);
}

// Two ptys whose masters a thread joins, like two serial ports and a
// null-modem cable; the rate is not carried, as on a cable both ends set it.
class NullModemCable {
 public:
  NullModemCable() {
    for (End &end : ends_) {
      end.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      EXPECT_GE(end.master, 0);
      grantpt(end.master);
      unlockpt(end.master);
      end.path = ptsname(end.master);
      // Held open so the master does not read as hung up before a program opens it.
      end.held = open(end.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios raw{};
      tcgetattr(end.held, &raw);
      cfmakeraw(&raw);
      tcsetattr(end.held, TCSANOW, &raw);
    }
    relay_ = std::thread([this] { carry(); });
  }
  // Pulling the cable: both ports see a hang-up.
  ~NullModemCable() {
    stop_ = true;
    relay_.join();
    for (End &end : ends_) close(end.held), close(end.master);
  }
  const std::string &port(int i) const { return ends_[i].path; }

 private:
  struct End {
    int master = -1, held = -1;
    std::string path;
  };
  void carry() {
    while (!stop_) {
      pollfd readable[2] = {{ends_[0].master, POLLIN, 0}, {ends_[1].master, POLLIN, 0}};
      if (poll(readable, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(readable[i].revents & POLLIN)) continue;
        char buffer[256];
        const ssize_t count = read(ends_[i].master, buffer, sizeof buffer);
        if (count > 0 && write(ends_[1 - i].master, buffer, size_t(count)) != count) return;
      }
    }
  }
  End ends_[2];
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

struct Session {
  std::string line;  // FWX_LINE for fwx
  std::unique_ptr<ModemProgram> modem;
  std::unique_ptr<NullModemCable> cable;

  // What fwx-modem said at the end, and its exit code.
  std::pair<std::string, int> modem_report() {
    cable.reset();
    return modem->finish();
  }
};

Session over_pty(const std::string &scenario) {
  const std::string link = fwx_test::scratch_directory() + "/modem";
  Session session{link, std::make_unique<ModemProgram>(
                            std::vector<std::string>{"--pty", link, "--scenario", scenario}),
                  nullptr};
  EXPECT_NE(session.modem->first_line().find(link), std::string::npos);
  return session;
}

Session over_tcp(const std::string &scenario) {
  auto modem = std::make_unique<ModemProgram>(
      std::vector<std::string>{"--listen", "127.0.0.1:0", "--scenario", scenario});
  const std::string port = listening_port(modem->first_line());
  EXPECT_FALSE(port.empty()) << modem->first_line();
  return {"tcp:127.0.0.1:" + port, std::move(modem), nullptr};
}

Session over_serial_ports(const std::string &scenario) {
  auto cable = std::make_unique<NullModemCable>();
  auto modem = std::make_unique<ModemProgram>(std::vector<std::string>{
      "--device", cable->port(0), "--rate", "115200", "--scenario", scenario});
  return {cable->port(1), std::move(modem), std::move(cable)};
}

using SessionMaker = Session (*)(const std::string &);

class RealLine : public testing::TestWithParam<SessionMaker> {};

TEST_P(RealLine, FullDownloadLeavesTheModemFlashVerified) {
  Session session = GetParam()("");
  const auto run = fwx_on(session.line, kQuietFast);
  EXPECT_EQ(run.output, kQuietDownload);
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const auto [report, code] = session.modem_report();
  EXPECT_NE(report.find("loader: 6187 bytes received"), std::string::npos) << report;
  EXPECT_NE(report.find("verdict 20\nflash holds exactly the carried modem code\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(code, 0);
}

TEST_P(RealLine, ModemErrorAfterTheCommandEndsTheRunWithItsCode) {
  Session session = GetParam()("loader.status2=27");
  const auto run = fwx_on(session.line, kQuietFast);
  EXPECT_EQ(run.output, "  Looking for modem...\n  ERROR(27) Modem reports block erase error\n");
  EXPECT_EQ(run.exit_code, 27);
  const auto [report, code] = session.modem_report();
  EXPECT_NE(report.find("flash does not hold the carried modem code"), std::string::npos) << report;
  EXPECT_EQ(code, 1);
}

TEST_P(RealLine, BadLoaderVerdictEndsTheRunWithItsCode) {
  Session session = GetParam()("loader.verdict=25");
  const auto run = fwx_on(session.line, kQuietFast);
  EXPECT_EQ(run.output, "  Looking for modem...\n  ERROR(25) Modem reports bad CRC\n");
  EXPECT_EQ(run.exit_code, 25);
  const auto [report, code] = session.modem_report();
  EXPECT_NE(report.find("loader: 6187 bytes received"), std::string::npos) << report;
  EXPECT_NE(report.find("verdict 25"), std::string::npos) << report;
  EXPECT_EQ(code, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, RealLine, testing::Values(&over_pty, &over_tcp, &over_serial_ports),
                         [](const auto &info) {
                           return std::string(info.index == 0   ? "Pty"
                                              : info.index == 1 ? "Tcp"
                                                                : "SerialPorts");
                         });

TEST(RealLine, LinesThatCannotBeOpenedStopBeforeAnythingRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {fwx_test::scratch_directory() + "/ttyUSB9", "No such file or directory"},
      {"/dev/null", "not a serial device"},
      {"tcp:127.0.0.1:1", "Connection refused"},
      {"tcp:nowhere", "tcp:HOST:PORT"},
  };
  for (const auto &[line, reason] : cases) {
    const auto started = std::chrono::steady_clock::now();
    const auto run = fwx_on(line, kQuietFast);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << line;
    EXPECT_EQ(run.exit_code, 2) << line;
    EXPECT_EQ(run.output, "") << line;
    EXPECT_NE(run.errors.find("cannot open line " + line + ": "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(reason), std::string::npos) << run.errors;
  }
}

// Carries the bytes between fwx's end of a line and a connection to
// fwx-modem, and cuts fwx's end once `cut_after` bytes have come from fwx:
// the line is lost in mid-run, as when a cable is pulled.
class CuttingRelay {
 public:
  // `fwx_end` is a listening socket (fwx connects to it) or a pty master.
  CuttingRelay(int fwx_end, bool listening, const std::string &modem_port, size_t cut_after)
      : fwx_end_(fwx_end), listening_(listening), cut_after_(cut_after) {
    modem_end_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(std::stoi(modem_port)));
    EXPECT_EQ(connect(modem_end_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    without_delay(modem_end_);
    relay_ = std::thread([this] { carry(); });
  }
  ~CuttingRelay() {
    relay_.join();
    if (fwx_end_ >= 0) close(fwx_end_);
    if (modem_end_ >= 0) close(modem_end_);
  }
  // When the cut was made; the far past if it was not.
  std::chrono::steady_clock::time_point cut_at() const { return cut_at_; }

 private:
  void carry() {
    if (listening_) {
      pollfd waiting{fwx_end_, POLLIN, 0};
      const int listener = fwx_end_;
      fwx_end_ = poll(&waiting, 1, 10000) == 1 ? accept(listener, nullptr, nullptr) : -1;
      close(listener);
      if (fwx_end_ < 0) return;
      without_delay(fwx_end_);
    }
    size_t from_fwx = 0;
    while (from_fwx < cut_after_) {
      pollfd readable[2] = {{fwx_end_, POLLIN, 0}, {modem_end_, POLLIN, 0}};
      if (poll(readable, 2, 10000) <= 0) return;
      for (int i = 0; i < 2; ++i) {
        if (!readable[i].revents) continue;
        char buffer[256];
        const ssize_t count = read(readable[i].fd, buffer, sizeof buffer);
        if (count <= 0) return;
        if (i == 0) from_fwx += size_t(count);
        if (write(readable[1 - i].fd, buffer, size_t(count)) != count) return;
      }
    }
    cut_at_ = std::chrono::steady_clock::now();
    close(fwx_end_);
    fwx_end_ = -1;
  }

  // Nagle's delay would bunch the bytes up, and the modem's XOFF would come too late.
  static void without_delay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  int fwx_end_;
  int modem_end_ = -1;
  const bool listening_;
  const size_t cut_after_;
  std::chrono::steady_clock::time_point cut_at_{};
  std::thread relay_;
};

// fwx's end of the relay: a TCP listener or a pty; the FWX_LINE for it.
struct RelayEnd {
  int fd = -1;
  bool listening = false;
  std::string line;
  int held_slave = -1;  // keeps the master from reading as hung up before fwx opens it
};

RelayEnd tcp_end() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  EXPECT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
  return {listener, true, "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port))};
}

RelayEnd pty_end() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const std::string slave = ptsname(master);
  return {master, false, slave, open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
}

// A line lost in mid-run is told at once on standard error, and the run ends
// within moments with the code the core gives a modem that fell silent then.
TEST(RealLine, ALostLineIsToldAtOnceAndEndsTheRunAsASilentModem) {
  const std::string tcp_reasons[] = {"connection closed by peer", "Connection reset by peer"};
  const std::string tty_reasons[] = {"hang-up", "Input/output error"};
  struct Case {
    RelayEnd (*end)();
    size_t cut_after;  // bytes from fwx
    std::string last_output;
    int exit_code;
  };
  const Case cases[] = {
      {&tcp_end, 0, "  ERROR(15) Handshake failed\n", 15},        // the peer hangs up at once
      {&tcp_end, 5, "  ERROR(15) Handshake failed\n", 15},        // in the attention sequence
      {&tcp_end, 3000, "  ERROR(13) Modem not responding\n", 13},  // in the loader
      {&pty_end, 3000, "  ERROR(13) Modem not responding\n", 13},
      {&pty_end, 20000, "  ERROR(13) Modem not responding\n", 13},  // in the modem code
  };
  for (const Case &c : cases) {
    ModemProgram modem({"--listen", "127.0.0.1:0"});
    RelayEnd end = c.end();
    const std::string name = end.line + " cut after " + std::to_string(c.cut_after);
    std::chrono::steady_clock::time_point cut_at;
    fwx_test::ProgramRun run;
    {
      CuttingRelay relay(end.fd, end.listening, listening_port(modem.first_line()), c.cut_after);
      run = fwx_on(end.line, kQuietFast);
      cut_at = relay.cut_at();
    }
    const auto ended_after = std::chrono::steady_clock::now() - cut_at;
    if (end.held_slave >= 0) close(end.held_slave);
    EXPECT_EQ(run.exit_code, c.exit_code) << name << "\n" << run.output << run.errors;
    EXPECT_TRUE(run.output.ends_with(c.last_output)) << name << "\n" << run.output;
    const std::string told = "fwx: line " + end.line + " lost: ";
    bool known_reason = false;
    for (const std::string &reason : end.listening ? tcp_reasons : tty_reasons)
      known_reason |= run.errors == told + reason + "\n";
    EXPECT_TRUE(known_reason) << name << "\n" << run.errors;
    // Before, a silent modem's time-outs took 25 s and more to run out.
    EXPECT_LT(ended_after, std::chrono::seconds(3)) << name;
  }
}

// Both ends traced: fwx-modem saw the very bytes fwx sent and fwx the very
// bytes it sent back, the probe at 19200 bit/s and its echo at 9600.
TEST(RealLine, BothEndsTraceTheSameExchange) {
  const std::string directory = fwx_test::scratch_directory();
  const std::string link = directory + "/modem";
  ModemProgram modem({"--pty", link, "--scenario", "loader.status2=27", "--trace",
                      directory + "/modem.trace"});
  fwx_test::ProgramOptions options;
  options.environment = {{"FWX_LINE", link}, {"FWX_TRACE", directory + "/fwx.trace"}};
  const auto run = fwx_test::run_program(FWX_PROGRAM, kQuietFast, options);
  EXPECT_EQ(run.exit_code, 27) << run.errors;
  EXPECT_EQ(modem.finish().second, 1);

  const fwx_test::Trace fwx = fwx_test::read_trace(directory + "/fwx.trace");
  const fwx_test::Trace ours = fwx_test::read_trace(directory + "/modem.trace");
  ASSERT_EQ(ours.heading.size(), 2u);
  EXPECT_EQ(ours.heading[0], "# fwx-modem trace of line --pty " + link +
                                 "; times: wall seconds since fwx-modem started (real clock)");
  EXPECT_TRUE(ours.unreadable.empty()) << ours.unreadable.front();
  EXPECT_EQ(ours.bytes('>'), fwx.bytes('>'));
  EXPECT_EQ(ours.bytes('<'), fwx.bytes('<'));
  for (const fwx_test::Trace *trace : {&fwx, &ours}) {
    EXPECT_TRUE(trace->burst('>', 115200, "\x1B" "KLVDL+++\r")) << trace->heading[0];
    EXPECT_TRUE(trace->burst('>', 19200, "Q")) << trace->heading[0];
    EXPECT_TRUE(trace->burst('<', 9600, "Q")) << trace->heading[0];
    EXPECT_TRUE(trace->burst('>', 115200, "\x02\x5A\xC3")) << trace->heading[0];
  }
  const auto events = ours.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events.front().starts_with("open " + link + " -> /dev/pts/")) << events.front();
  EXPECT_EQ(events[events.size() - 2], "lost: hang-up");
  EXPECT_EQ(events.back(), "close: " + std::to_string(ours.bytes('>').size()) +
                               " bytes to the modem, " + std::to_string(ours.bytes('<').size()) +
                               " from the modem");
}

TEST(ModemProgramUsage, MistakesAreExplainedWithExitCodeTwo) {
  const std::vector<std::string> cases[] = {
      {},
      {"--pty"},
      {"--listen", "nowhere"},
      {"--pty", "a", "--listen", "127.0.0.1:0"},
      {"--frobnicate", "1"},
      {"--device", "/dev/null", "--rate", "300"},
      {"--listen", "127.0.0.1:0", "--scenario", "bogus=1"},
      {"--listen", "127.0.0.1:0", "--trace", fwx_test::scratch_directory() + "/no/such/trace"},
  };
  for (const auto &arguments : cases) {
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, arguments);
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(arguments);
    EXPECT_NE(run.errors.find("fwx-modem: "), std::string::npos) << run.errors;
  }
}

}  // namespace
