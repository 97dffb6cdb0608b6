// fwx against fwx-modem on real lines on the real clock (a pty, TCP on
// 127.0.0.1, two ptys joined like serial ports by a cable): whole downloads,
// the last byte before the exit, a device that is ours alone, a lost line,
// both ends traced, lines that cannot be opened, and fwx-modem's usage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/modem_constants.h"
#include "tests/host/line_programs.h"
#include "tests/support/loopback.h"
#include "tests/support/pty.h"
#include "tests/support/run_program.h"
#include "tests/support/trace_file.h"

namespace {

using fwx_test::fwx_on;
using fwx_test::kQuietDownload;
using fwx_test::kQuietFast;
using fwx_test::listening_port;
using fwx_test::ModemProgram;

// Two ptys whose masters a thread joins, like two serial ports and a
// null-modem cable; the rate is not carried, as on a cable both ends set it.
class NullModemCable {
 public:
  NullModemCable() {
    for (End &end : ends_) {
      const fwx_test::PtyEnds pty = fwx_test::open_pty();
      EXPECT_GE(pty.master, 0);
      end.master = pty.master;
      end.path = pty.path;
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
  // What the program on port i has sent so far, once the cable has carried
  // all of it: nothing left to read at its master twice, 20 ms apart (the
  // kernel hands a pty's bytes over a moment after the write).
  std::string sent_from(int i) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < give_up;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(mutex_);
      pollfd readable{ends_[i].master, POLLIN, 0};
      quiet = poll(&readable, 1, 0) == 0 ? quiet + 1 : 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_[i].sent;
  }

 private:
  struct End {
    int master = -1, held = -1;
    std::string path;
    std::string sent;
  };
  void carry() {
    while (!stop_) {
      pollfd readable[2] = {{ends_[0].master, POLLIN, 0}, {ends_[1].master, POLLIN, 0}};
      if (poll(readable, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(readable[i].revents & POLLIN)) continue;
        char buffer[256];
        ssize_t count;
        {
          // Read and kept in one step, so sent_from never sees a byte in between.
          std::lock_guard<std::mutex> lock(mutex_);
          count = read(ends_[i].master, buffer, sizeof buffer);
          if (count > 0) ends_[i].sent.append(buffer, size_t(count));
        }
        if (count <= 0) continue;
        if (write(ends_[1 - i].master, buffer, size_t(count)) != count) return;
      }
    }
  }
  End ends_[2];
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

// Between fwx and a TCP peer: carries both ways and keeps what fwx sent.
class RecordingRelay {
 public:
  explicit RecordingRelay(const std::string &peer_port) {
    int port = 0;
    listener_ = fwx_test::loopback_listener(port);
    port_ = std::to_string(port);
    relay_ = std::thread([this, peer_port] { carry(std::stoi(peer_port)); });
  }
  ~RecordingRelay() {
    relay_.join();
    close(listener_);
  }
  const std::string &port() const { return port_; }
  // What fwx sent, once it has closed its side.
  std::string sent_by_fwx() {
    relay_.join();
    relay_ = std::thread([] {});
    return sent_;
  }

 private:
  void carry(int peer_port) {
    const int fwx = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int peer = fwx_test::loopback_connect(peer_port);
    if (peer < 0) return;
    for (bool open = true; open;) {
      pollfd readable[2] = {{fwx, POLLIN, 0}, {peer, POLLIN, 0}};
      if (poll(readable, 2, 30000) <= 0) break;
      for (int i = 0; i < 2 && open; ++i) {
        if (!readable[i].revents) continue;
        char buffer[256];
        const ssize_t count = read(readable[i].fd, buffer, sizeof buffer);
        if (count <= 0) {
          open = false;  // fwx (or the peer) closed its side
          break;
        }
        if (i == 0) sent_.append(buffer, size_t(count));
        if (write(readable[1 - i].fd, buffer, size_t(count)) != count) open = false;
      }
    }
    close(fwx);
    close(peer);
  }

  int listener_ = -1;
  std::string port_;
  std::string sent_;
  std::thread relay_;
};

struct Session {
  std::string line;  // FWX_LINE for fwx
  std::unique_ptr<ModemProgram> modem;
  std::unique_ptr<NullModemCable> cable = nullptr;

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
  fwx_test::expect_verified_download(run, session.modem_report());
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
  EXPECT_NE(report.find(fwx_test::loader_received()), std::string::npos) << report;
  EXPECT_NE(report.find("verdict 25"), std::string::npos) << report;
  EXPECT_EQ(code, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, RealLine, testing::Values(&over_pty, &over_tcp, &over_serial_ports),
                         [](const auto &info) {
                           return std::string(info.index == 0   ? "Pty"
                                              : info.index == 1 ? "Tcp"
                                                                : "SerialPorts");
                         });

// A refused identification ends the run at once after the refusal byte: it
// must still reach the line, as it does from a DOS PC's UART after exit.
TEST(RealLine, TheLastByteGoesOutBeforeTheExit) {
  const std::string refused = "platform=0x01";
  const std::string wanted = "\x51" + std::string(1, '\0');
  {
    Session session = over_serial_ports(refused);
    const auto run = fwx_on(session.line, kQuietFast);
    EXPECT_EQ(run.exit_code, 16) << run.errors;
    const std::string sent = session.cable->sent_from(1);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.substr(sent.size() - 2), wanted) << "serial ports";
  }
  {
    Session session = over_tcp(refused);
    RecordingRelay relay(listening_port(session.modem->first_line()));
    const auto run = fwx_on("tcp:127.0.0.1:" + relay.port(), kQuietFast);
    EXPECT_EQ(run.exit_code, 16) << run.errors;
    const std::string sent = relay.sent_by_fwx();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.substr(sent.size() - 2), wanted) << "tcp";
  }
}

// A quiet fwx at 115200 in the background with one setting; its standard
// output goes to `output` (-1: dropped), the rest is dropped.
pid_t start_fwx(const char *setting, const std::string &value, int output = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0), dup2(output >= 0 ? output : null, 1), dup2(null, 2);
    setenv(setting, value.c_str(), 1);
    execl(FWX_PROGRAM, FWX_PROGRAM, "/q", "/b=115200", nullptr);
    _exit(127);
  }
  return pid;
}

termios settings_of(const std::string &device) {
  termios settings{};
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  tcgetattr(fd, &settings);
  close(fd);
  return settings;
}

// A second fwx on the device stops before it sends anything; the device is
// left as it was found however the first one ends.
TEST(RealLine, ADeviceIsOursAloneAndLeftWithItsOwnSettings) {
  for (const int signal_number : {0, SIGTERM, SIGHUP}) {
    NullModemCable cable;  // nothing on the far port: a silent modem
    const std::string device = cable.port(1);
    const termios before = settings_of(device);
    const pid_t first = start_fwx("FWX_LINE", device);
    // Its attention on the line: it holds the device.
    for (int i = 0; i < 100 && cable.sent_from(1).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(cable.sent_from(1).empty());

    const auto second = fwx_on(device, kQuietFast);
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_EQ(second.output, "");
    EXPECT_EQ(second.errors, "fwx: " + device + " is in use by another program\n");

    if (signal_number) kill(first, signal_number);
    int status = 0;
    waitpid(first, &status, 0);
    if (signal_number) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 15);
    }
    EXPECT_TRUE(fwx_test::same_settings(settings_of(device), before)) << "signal " << signal_number;
  }
}

// Redirected, each line is in the file when it is printed, and a signal that
// ends the run loses none of them.
TEST(RedirectedOutput, LinesArriveAsPrintedAndSurviveASignal) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = start_fwx("FWX_CLOCK", "real", out[1]);
  close(out[1]);
  std::string text;
  // Reads for at most `ms`, or until `end` has come.
  const auto read_for = [&](int ms, const std::string &end) {
    pollfd readable{out[0], POLLIN, 0};
    char buffer[256];
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < until && text.find(end) == std::string::npos;) {
      if (poll(&readable, 1, 50) <= 0) continue;
      const ssize_t count = read(out[0], buffer, sizeof buffer);
      if (count <= 0) break;
      text.append(buffer, size_t(count));
    }
  };
  // The loader alone takes longer than this: the run is still going.
  read_for(3000, "  Looking for modem...\n");
  EXPECT_EQ(text, "  Looking for modem...\n");
  kill(pid, SIGTERM);
  read_for(5000, "never printed");
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  // All that was printed, whole lines of a download that was cut short.
  EXPECT_EQ(text, kQuietDownload.substr(0, text.size()));
  EXPECT_TRUE(!text.empty() && text.back() == '\n');
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(RealLine, LinesThatCannotBeOpenedStopBeforeAnythingRuns) {
  const std::pair<std::string, std::string> cases[] = {
      {fwx_test::scratch_directory() + "/ttyUSB9", "No such file or directory"},
      {"/dev/null", "not a serial device"},
      {"tcp:127.0.0.1:1", "Connection refused"},
      {"tcp:nowhere", "tcp:HOST:PORT"},
      {"rfc2217:nowhere", "expected rfc2217:HOST:PORT"},
      {"rfc2217://127.0.0.1:1", "Connection refused"},
      {"socket://127.0.0.1:1", "Connection refused"},
      {"tcp://127.0.0.1:1", "unknown scheme tcp://"},
      {"telnet://127.0.0.1:1", "unknown scheme telnet://; expected tcp:HOST:PORT, socket://HOST:PORT"},
      // A port that does not fit is refused, not wrapped to another.
      {"tcp:127.0.0.1:99999", "port 99999 is not a number from 1 to 65535"},
      {"tcp:127.0.0.1:0", "port 0 is not a number from 1 to 65535"},
      {"tcp:127.0.0.1:echo", "port echo is not a number from 1 to 65535"},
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
    modem_end_ = fwx_test::loopback_connect(std::stoi(modem_port));
    EXPECT_GE(modem_end_, 0);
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
  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  EXPECT_GE(listener, 0);
  return {listener, true, "tcp:127.0.0.1:" + std::to_string(port)};
}

RelayEnd pty_end() {
  const fwx_test::PtyEnds pty = fwx_test::open_pty();
  EXPECT_GE(pty.master, 0);
  return {pty.master, false, pty.path, open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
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
    EXPECT_TRUE(trace->burst('>', 115200, std::string(std::begin(AttentionSequence), std::end(AttentionSequence))))
        << trace->heading[0];
    EXPECT_TRUE(trace->burst('>', 19200, "Q")) << trace->heading[0];
    EXPECT_TRUE(trace->burst('<', 9600, "Q")) << trace->heading[0];
    EXPECT_TRUE(trace->burst('>', 115200, std::string{char(LoaderCommand), char(LoaderGuard[0]), char(LoaderGuard[1])}))
        << trace->heading[0];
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

TEST(ModemProgramUsage, HelpIsTheUsageOnStandardOutputAndNeverExitsZero) {
  for (const char *option : {"--help", "-h"}) {
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, {option});
    EXPECT_EQ(run.exit_code, 3) << option;
    EXPECT_EQ(run.output.rfind("usage: fwx-modem", 0), 0u) << run.output;
    EXPECT_EQ(run.errors, "");
  }
}

TEST(ModemProgramPtyLink, TheLinkGoesWithTheProgramOnEverySignal) {
  const std::string scratch = fwx_test::scratch_directory();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string link = scratch + "/line" + std::to_string(signal_number);
    ModemProgram modem({"--pty=" + link});
    ASSERT_NE(modem.first_line().find(link), std::string::npos) << modem.first_line();
    struct stat seen {};
    ASSERT_EQ(lstat(link.c_str(), &seen), 0) << link;
    ASSERT_EQ(kill(modem.pid(), signal_number), 0);
    const auto [rest, exit_code] = modem.finish(5000);
    EXPECT_EQ(exit_code, -1) << "signal " << signal_number << ": " << rest;
    EXPECT_NE(lstat(link.c_str(), &seen), 0) << "signal " << signal_number;
  }
}

}  // namespace
