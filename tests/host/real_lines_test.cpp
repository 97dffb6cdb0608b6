// fwx against fwx-modem on real lines (a pty and TCP on 127.0.0.1) on the
// real clock, and lines that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/line_programs.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::fwx_on;
using fwx_test::kQuietFast;
using fwx_test::listening_port;
using fwx_test::ModemProgram;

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
      {"rfc2217:nowhere", "expected rfc2217:HOST:PORT"},
      {"rfc2217://127.0.0.1:1", "Connection refused"},
      {"socket://127.0.0.1:1", "Connection refused"},
      {"tcp://127.0.0.1:1", "unknown scheme tcp://"},
      {"telnet://127.0.0.1:1", "unknown scheme telnet://; expected tcp:HOST:PORT, socket://HOST:PORT"},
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

// A peer that takes the connection and hangs up at once.
TEST(RealLine, ALineThatDropsIsASilentModem) {
  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  ASSERT_GE(listener, 0);
  std::thread hang_up([listener] { close(accept(listener, nullptr, nullptr)); });
  const auto run = fwx_on("tcp:127.0.0.1:" + std::to_string(port), kQuietFast);
  hang_up.join();
  close(listener);
  EXPECT_EQ(run.output, "  Looking for modem...\n  ERROR(15) Handshake failed\n");
  EXPECT_EQ(run.exit_code, 15) << run.errors;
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
  };
  for (const auto &arguments : cases) {
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, arguments);
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(arguments);
    EXPECT_NE(run.errors.find("fwx-modem: "), std::string::npos) << run.errors;
  }
}

}  // namespace
