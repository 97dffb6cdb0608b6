// fwx through the terminal servers users run: ser2net's telnet(rfc2217) and
// raw accepters in front of fwx-modem's pty, and fwx-modem itself as a raw
// server at a fixed rate. fwx-modem hears a byte at the rate its pty carries
// and sends into the pty as the far UART hears it, so a download passes only
// when every rate change of the handshake reached the pty in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/line_programs.h"
#include "tests/support/latency_relay.h"
#include "tests/support/loopback.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::fwx_on;
using fwx_test::ModemProgram;

const std::string kHandshakeFailed = "  Looking for modem...\n  ERROR(15) Handshake failed\n";

std::string ser2net_program() {
  for (const char *directory : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin"}) {
    const std::string candidate = std::string(directory) + "/ser2net";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Whether the kernel lists a socket listening on 127.0.0.1:port; asked
// without connecting, which would make ser2net open the device.
bool listening_on(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

// ser2net in the foreground with a configuration of its own, serving one
// connection from 127.0.0.1 to `device`.
class Ser2net {
 public:
  Ser2net(const std::string &program, const std::string &accepter, const std::string &device,
          int device_rate)
      : port_(fwx_test::free_loopback_port()) {
    const std::string directory = fwx_test::scratch_directory();
    const std::string config = directory + "/ser2net.yaml";
    std::ofstream(config) << "connection: &modem\n"
                          << "  accepter: " << accepter << ",127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << device << "," << device_rate
                          << "n81,local\n";
    const std::string log = directory + "/ser2net.log";
    const std::string pid_file = directory + "/ser2net.pid";
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      execl(program.c_str(), program.c_str(), "-n", "-d", "-u", "-P", pid_file.c_str(), "-c",
            config.c_str(), nullptr);
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!listening_on(port_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(listening_on(port_)) << "ser2net did not start; see " << log;
  }
  ~Ser2net() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Ser2net(const Ser2net &) = delete;
  Ser2net &operator=(const Ser2net &) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

// fwx-modem on a pty with ser2net in front of it.
class RemoteLineSer2net : public testing::Test {
 protected:
  void SetUp() override {
    program_ = ser2net_program();
    if (program_.empty()) GTEST_SKIP() << "ser2net is not installed (Debian package ser2net)";
  }

  // Starts both; the line's address is ser2net's.
  std::string serve(const std::string &accepter, int device_rate, const std::string &scenario,
                    std::chrono::microseconds one_way = {}) {
    const std::string link = fwx_test::scratch_directory() + "/modem";
    modem_ = std::make_unique<ModemProgram>(
        std::vector<std::string>{"--pty", link, "--scenario", scenario});
    EXPECT_NE(modem_->first_line().find(link), std::string::npos) << modem_->first_line();
    ser2net_ = std::make_unique<Ser2net>(program_, accepter, link, device_rate);
    if (one_way == std::chrono::microseconds{}) return ser2net_->address();
    relay_ = std::make_unique<fwx_test::LatencyRelay>(ser2net_->port(), one_way);
    return "127.0.0.1:" + std::to_string(relay_->port());
  }

  // fwx-modem's report and exit code once ser2net let go of the pty.
  std::pair<std::string, int> modem_report() {
    relay_.reset();
    ser2net_.reset();
    return modem_->finish();
  }

  std::string program_;
  std::unique_ptr<ModemProgram> modem_;
  std::unique_ptr<Ser2net> ser2net_;
  std::unique_ptr<fwx_test::LatencyRelay> relay_;
};

// The device opens at 9600 bit/s: the attention at 115200, the probe at
// 19200, the echo at 9600 and the code at 115200 all need their SET-BAUDRATE.
TEST_F(RemoteLineSer2net, WholeDownloadThroughTheTelnetRfc2217Accepter) {
  const std::string address = serve("telnet(rfc2217),tcp", 9600, "");
  const auto run = fwx_on("rfc2217:" + address, fwx_test::kQuietFast);
  EXPECT_EQ(run.errors, "");
  fwx_test::expect_verified_download(run, modem_report());
}

// 20 ms each way: while an image streams the far UART obeys the modem's XOFF
// itself, which a stop travelling back to fwx would reach far too late.
class RemoteLineAtDistance : public RemoteLineSer2net, public testing::WithParamInterface<int> {};

TEST_P(RemoteLineAtDistance, WholeDownloadWith20MillisecondsEachWay) {
  const int rate = GetParam();
  const std::string address =
      serve("telnet(rfc2217),tcp", 9600, "", std::chrono::milliseconds(20));
  const auto run = fwx_on("rfc2217:" + address, {"/q", "/b=" + std::to_string(rate)}, 600);
  EXPECT_EQ(run.errors, "");
  fwx_test::expect_verified_download(run, modem_report());
}

INSTANTIATE_TEST_SUITE_P(Rates, RemoteLineAtDistance, testing::Values(115200, 57600, 9600),
                         [](const testing::TestParamInfo<int> &rate) {
                           return std::to_string(rate.param);
                         });

// A stream the modem holds for good: the far UART stops, the way back to
// fwx fills, the emulated UART stalls, and the hold limit ends the run.
TEST_F(RemoteLineSer2net, AStreamHeldAtTheFarUartEndsWithNotResponding) {
  const std::string address = serve("telnet(rfc2217),tcp", 9600, "code.xoff=100000@1000",
                                    std::chrono::milliseconds(20));
  const auto run = fwx_on("rfc2217:" + address, fwx_test::kQuietFast);
  EXPECT_EQ(run.output,
            "  Looking for modem...\n  Waiting for modem to reset...\n  Looking for modem...\n"
            "  ERROR(13) Modem not responding\n");
  EXPECT_EQ(run.exit_code, 13) << run.errors;
}

// The URL spelling, and a loader verdict the modem sends after the handshake.
TEST_F(RemoteLineSer2net, TheUrlSpellingCarriesTheHandshakeToo) {
  const std::string address = serve("telnet(rfc2217),tcp", 9600, "loader.verdict=25");
  const auto run = fwx_on("rfc2217://" + address, fwx_test::kQuietFast);
  EXPECT_EQ(run.output, "  Looking for modem...\n  ERROR(25) Modem reports bad CRC\n");
  EXPECT_EQ(run.exit_code, 25) << run.errors;
  const auto [report, code] = modem_report();
  EXPECT_NE(report.find(fwx_test::loader_received()), std::string::npos) << report;
  EXPECT_NE(report.find("verdict 25"), std::string::npos) << report;
  EXPECT_EQ(code, 1);
}

// A raw accepter keeps the device at its one rate: the probe and the echo
// cannot both be right, at whatever rate the port is set.
TEST_F(RemoteLineSer2net, TheRawAccepterCannotCarryTheHandshake) {
  for (const int rate : {115200, 19200}) {
    const std::string address = serve("tcp", rate, "");
    const auto run = fwx_on("tcp:" + address, {"/q", "/b=" + std::to_string(rate)});
    EXPECT_EQ(run.output, kHandshakeFailed) << rate;
    EXPECT_EQ(run.exit_code, 15) << rate;
    // The modem's answer came through; the probe's echo, at the other rate, did not.
    EXPECT_TRUE(run.errors.starts_with("fwx: the modem answered, but ")) << rate << run.errors;
    EXPECT_NE(run.errors.find("the line follows the program's rate changes"), std::string::npos)
        << rate << run.errors;
    const auto [report, code] = modem_report();
    EXPECT_EQ(report, "flash does not hold the carried modem code\nRAM does not hold the carried loader\n") << rate;
    EXPECT_EQ(code, 1) << rate;
  }
}

// The telnet accepter's opening negotiation on a plain tcp: line: a hint,
// once, and the run fails as over any line that cannot carry the rate.
TEST_F(RemoteLineSer2net, ATelnetPeerOnAPlainTcpLineGetsAHint) {
  const std::string address = serve("telnet(rfc2217),tcp", 115200, "");
  const auto run = fwx_on("tcp:" + address, fwx_test::kQuietFast);
  EXPECT_EQ(run.output, kHandshakeFailed);
  EXPECT_EQ(run.exit_code, 15);
  const std::string hint =
      "fwx: the TCP peer speaks telnet; for a telnet(rfc2217) port use FWX_LINE=rfc2217:HOST:PORT\n";
  EXPECT_TRUE(run.errors.starts_with(hint + "fwx: the modem answered, but ")) << run.errors;
}

// fwx-modem --listen --rate N behaves like a raw terminal server at N.
TEST(RemoteLine, AFixedRateModemFailsTheHandshakeAsARawServerDoes) {
  ModemProgram modem({"--listen", "127.0.0.1:0", "--rate", "115200"});
  const std::string port = fwx_test::listening_port(modem.first_line());
  ASSERT_FALSE(port.empty()) << modem.first_line();
  const auto run = fwx_on("socket://127.0.0.1:" + port, fwx_test::kQuietFast);
  EXPECT_EQ(run.output, kHandshakeFailed);
  EXPECT_EQ(run.exit_code, 15) << run.errors;
  const auto [report, code] = modem.finish();
  EXPECT_EQ(report, "flash does not hold the carried modem code\nRAM does not hold the carried loader\n");
  EXPECT_EQ(code, 1);
}

// A server that takes the connection and never negotiates is not an RFC 2217
// port: refused before anything runs.
TEST(RemoteLine, AServerThatDoesNotNegotiateIsNoRfc2217Port) {
  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  ASSERT_GE(listener, 0);
  const std::string line = "rfc2217:127.0.0.1:" + std::to_string(port);
  const auto run = fwx_on(line, fwx_test::kQuietFast);
  close(listener);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "fwx: cannot open line " + line +
                            ": the server did not agree telnet COM-PORT-OPTION (RFC 2217) "
                            "within 3000 ms; a raw TCP port is tcp:HOST:PORT\n");
}

// A server that takes COM-PORT-OPTION but answers no SET-BAUDRATE and
// carries nothing: the handshake fails, and the reason names the rate.
TEST(RemoteLine, AServerThatDoesNotAcknowledgeTheRateIsNamedInTheReason) {
  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  ASSERT_GE(listener, 0);
  std::thread server([listener] {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 30'000) != 1) return;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    const char agree[] = {char(255), char(251), 0, char(255), char(253), 0, char(255), char(253), 44};
    ssize_t written = write(peer, agree, sizeof agree);
    (void)written;
    char buffer[512];
    while (read(peer, buffer, sizeof buffer) > 0) {
    }
    close(peer);
  });
  const auto run = fwx_on("rfc2217:127.0.0.1:" + std::to_string(port), fwx_test::kQuietFast);
  server.join();
  close(listener);
  EXPECT_EQ(run.output, kHandshakeFailed);
  EXPECT_EQ(run.exit_code, 15);
  // The first rate set is the line's own before the UART's.
  EXPECT_TRUE(std::regex_match(run.errors, std::regex("fwx: the RFC 2217 server did not acknowledge the "
                                                      "rate [0-9]+ bit/s; check that it lets its "
                                                      "clients set the port's rate\n")))
      << run.errors;
}

}  // namespace
