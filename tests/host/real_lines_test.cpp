// fwx against fwx-modem on real lines on the real clock (a pty, TCP on
// 127.0.0.1, two ptys joined like serial ports by a cable): whole downloads,
// the last byte before the exit, a device that is ours alone, a lost line,
// both ends traced, lines that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "images/image_data.h"
#include "protocol/modem_constants.h"
#include "tests/host/line_programs.h"
#include "tests/support/loopback.h"
#include "tests/support/pty.h"
#include "tests/support/relay.h"
#include "tests/support/run_program.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/trace_file.h"

namespace {

using fwx_test::fwx_on;
using fwx_test::kQuietDownload;
using fwx_test::kQuietFast;
using fwx_test::listening_port;
using fwx_test::ModemProgram;

// Two ptys whose masters a relay joins, like two serial ports and a
// null-modem cable; the rate is not carried, as on a cable both ends set it.
class NullModemCable {
 public:
  NullModemCable() : ports_{open_port(), open_port()}, relay_({ports_[0].master}, {ports_[1].master}) {}
  // Pulling the cable: both ports see a hang-up.
  ~NullModemCable() {
    for (const Port &port : ports_) close(port.held);
  }
  const std::string &port(int i) const { return ports_[i].path; }
  // What the program on port i has sent so far, once the cable has carried it.
  std::string sent_from(int i) { return relay_.sent_from(i); }

 private:
  struct Port {
    int master = -1, held = -1;
    std::string path;
  };
  static Port open_port() {
    const fwx_test::PtyEnds pty = fwx_test::open_pty();
    EXPECT_GE(pty.master, 0);
    // Held open so the master does not read as hung up before a program opens it.
    const int held = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    tcgetattr(held, &raw);
    cfmakeraw(&raw);
    tcsetattr(held, TCSANOW, &raw);
    return {pty.master, held, pty.path};
  }
  Port ports_[2];
  fwx_test::Relay relay_;  // owns the masters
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

// A pty pair between the two (as socat makes one) tells fwx-modem nothing when
// fwx leaves: it ends by itself once the line has been quiet, with its verdict,
// the cable still in place.
TEST(RealLineSerialPort, TheModemEndsOnceItsFwxHasGone) {
  NullModemCable cable;
  ModemProgram modem({"--device", cable.port(0), "--rate", "115200", "--scenario", "loader.verdict=25"});
  const auto run = fwx_on(cable.port(1), kQuietFast);
  EXPECT_EQ(run.exit_code, 25) << run.output << run.errors;
  const auto fwx_ended = std::chrono::steady_clock::now();
  const auto [report, code] = modem.finish(30000);
  EXPECT_LT(std::chrono::steady_clock::now() - fwx_ended, std::chrono::seconds(20));
  EXPECT_NE(report.find("verdict 25"), std::string::npos) << report;
  EXPECT_NE(report.find("flash does not hold the carried modem code"), std::string::npos) << report;
  EXPECT_EQ(code, 1);
}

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
    // Between fwx and the modem, to see what fwx sent.
    int port = 0;
    const int listener = fwx_test::loopback_listener(port);
    ASSERT_GE(listener, 0);
    fwx_test::Relay relay({listener, true},
                          {fwx_test::loopback_connect(std::stoi(listening_port(session.modem->first_line())))});
    const auto run = fwx_on("tcp:127.0.0.1:" + std::to_string(port), kQuietFast);
    EXPECT_EQ(run.exit_code, 16) << run.errors;
    const std::string sent = relay.sent_from(0);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.substr(sent.size() - 2), wanted) << "tcp";
  }
}

// A quiet fwx at 115200 in the background with these settings; its standard
// output goes to `output` (-1: dropped), the rest is dropped. With `answer`,
// a verbose one that reads it at the settings question. A signal that dumps
// core leaves none behind.
pid_t start_fwx(const std::map<std::string, std::string> &settings, int output = -1,
                const std::string &answer = "") {
  int input[2] = {-1, -1};
  if (!answer.empty() && pipe2(input, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(input[0] >= 0 ? input[0] : null, 0), dup2(output >= 0 ? output : null, 1), dup2(null, 2);
    for (const auto &[setting, value] : settings) setenv(setting.c_str(), value.c_str(), 1);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (answer.empty()) {
      execl(FWX_PROGRAM, FWX_PROGRAM, "/q", "/b=115200", nullptr);
    } else {
      execl(FWX_PROGRAM, FWX_PROGRAM, "/b=115200", nullptr);
    }
    _exit(127);
  }
  if (input[0] >= 0) {
    close(input[0]);
    // Held open for the rest of the test run: an input that ends is no answer.
    if (write(input[1], answer.data(), answer.size()) != ssize_t(answer.size())) return -1;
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
    const pid_t first = start_fwx({{"FWX_LINE", device}});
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
  const pid_t pid = start_fwx({{"FWX_CLOCK", "real"}}, out[1]);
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

// Reads `fd` until `text` has come or `ms` have passed; all that came.
std::string read_until(int fd, const std::string &text, int ms) {
  std::string read_so_far;
  char buffer[256];
  pollfd readable{fd, POLLIN, 0};
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
       std::chrono::steady_clock::now() < until && read_so_far.find(text) == std::string::npos;) {
    if (poll(&readable, 1, 50) <= 0) continue;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    read_so_far.append(buffer, size_t(count));
  }
  return read_so_far;
}

// A signal while the modem code goes out ends the run orderly: its report
// line says so (the phase, `signal`, the signal's name), and counts the
// image bytes that reached the modem, as fwx-modem counts them. Before, it
// gave the last status and the bytes queued, or none.
TEST(RealLine, ASignalMidCodeIsReportedWithTheBytesTheModemTook) {
  const struct {
    int signal_number;
    const char *name;
    SessionMaker session;
  } cases[] = {
      {SIGTERM, "SIGTERM", &over_pty},
      {SIGQUIT, "SIGQUIT", &over_tcp},
      {SIGHUP, "SIGHUP", &over_serial_ports},
  };
  for (const auto &c : cases) {
    Session session = c.session("");
    const std::string report_path = fwx_test::scratch_directory() + "/report";
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = start_fwx({{"FWX_LINE", session.line}, {"FWX_REPORT", report_path}}, out[1], "y");
    close(out[1]);
    const std::string started = "  Transmitting Modem Code...\n";
    const std::string printed = read_until(out[0], started, 30000);
    ASSERT_NE(printed.find(started), std::string::npos) << c.name << printed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(kill(pid, c.signal_number), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << c.name << " " << status;

    // What is still on its way through a cable reaches the modem before the cable is pulled.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto [modem_said, code] = session.modem_report();
    const std::string counted = "modem code: ";
    const size_t at = modem_said.find(counted);
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << modem_said;
    const std::string modem_took = modem_said.substr(at + counted.size(), modem_said.find(' ', at + counted.size()) - at - counted.size());
    EXPECT_NE(modem_said.find(fwx_test::loader_received()), std::string::npos) << modem_said;
    EXPECT_NE(modem_said.find("no verdict"), std::string::npos) << modem_said;

    const auto reports = fwx_test::read_json_lines(fwx_test::file_text(report_path));
    ASSERT_TRUE(reports && reports->size() == 1) << c.name;
    const fwx_test::FlatJson &report = reports->front();
    EXPECT_EQ(report.at("exit_code"), std::to_string(128 + c.signal_number)) << c.name;
    EXPECT_EQ(report.at("status"), "null") << c.name;
    EXPECT_EQ(report.at("phase"), "modem_code") << c.name;
    EXPECT_EQ(report.at("cause"), "signal") << c.name;
    EXPECT_EQ(report.at("signal"), c.name) << c.name;
    EXPECT_EQ(report.at("bytes_sent.loader"), std::to_string(LoaderImageLength)) << c.name;
    EXPECT_EQ(report.at("bytes_sent.modem_code"), modem_took) << c.name << "\n" << modem_said;
    EXPECT_NE(modem_took, "0") << c.name;
  }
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

// fwx's end of a relay to fwx-modem: a TCP listener or a pty; the FWX_LINE for it.
struct RelayEnd {
  fwx_test::Relay::End end;
  std::string line;
  int held_slave = -1;  // keeps the master from reading as hung up before fwx opens it
};

RelayEnd tcp_end() {
  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  EXPECT_GE(listener, 0);
  return {{listener, true}, "tcp:127.0.0.1:" + std::to_string(port)};
}

RelayEnd pty_end() {
  const fwx_test::PtyEnds pty = fwx_test::open_pty();
  EXPECT_GE(pty.master, 0);
  return {{pty.master, false}, pty.path, open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
}

// A line lost in mid-run is told at once on standard error, and the run ends
// within moments with the code the core gives a modem that fell silent then.
// The report counts the image bytes that left before the cut, not the rest
// of the image the core went on handing to a line that was gone.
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
    const std::string report_path = fwx_test::scratch_directory() + "/report";
    {
      const int modem_end = fwx_test::loopback_connect(std::stoi(listening_port(modem.first_line())));
      EXPECT_GE(modem_end, 0);
      // fwx's end is cut once `cut_after` bytes have come from it.
      fwx_test::Relay relay(end.end, {modem_end}, c.cut_after);
      fwx_test::ProgramOptions options;
      options.environment = {{"FWX_LINE", end.line}, {"FWX_REPORT", report_path}};
      run = fwx_test::run_program(FWX_PROGRAM, kQuietFast, options);
      cut_at = relay.cut_at();
    }
    const auto ended_after = std::chrono::steady_clock::now() - cut_at;
    if (end.held_slave >= 0) close(end.held_slave);
    EXPECT_EQ(run.exit_code, c.exit_code) << name << "\n" << run.output << run.errors;
    EXPECT_TRUE(run.output.ends_with(c.last_output)) << name << "\n" << run.output;
    const std::string told = "fwx: line " + end.line + " lost: ";
    bool known_reason = false;
    for (const std::string &reason : end.end.listening ? tcp_reasons : tty_reasons)
      known_reason |= run.errors == told + reason + "\n";
    EXPECT_TRUE(known_reason) << name << "\n" << run.errors;
    // Before, a silent modem's time-outs took 25 s and more to run out.
    EXPECT_LT(ended_after, std::chrono::seconds(3)) << name;

    const auto reports = fwx_test::read_json_lines(fwx_test::file_text(report_path));
    ASSERT_TRUE(reports && reports->size() == 1) << name;
    const fwx_test::FlatJson &report = reports->front();
    EXPECT_EQ(report.at("cause"), "line_lost") << name;
    const size_t loader = std::stoul(report.at("bytes_sent.loader"));
    const size_t modem_code = std::stoul(report.at("bytes_sent.modem_code"));
    // Beyond the relay's last read the kernel may hold one write of fwx's, 512 bytes at most.
    EXPECT_LE(loader + modem_code, c.cut_after + 512) << name;
    if (c.cut_after > LoaderImageLength) {
      EXPECT_EQ(loader, LoaderImageLength) << name;
      EXPECT_GT(modem_code, 0u) << name;
    }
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

}  // namespace
