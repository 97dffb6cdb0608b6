// fwx on an RFC 2217 line whose server never stops sending telnet commands:
// the emulated PC's clock runs on, the run ends with the code of a silent
// modem, negotiation is answered a bounded number of times, and the trace
// gives the times things happened.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/host/line_programs.h"
#include "tests/support/loopback.h"
#include "tests/support/run_program.h"
#include "tests/support/trace_file.h"

namespace {

using Bytes = std::string;
using Clock = std::chrono::steady_clock;

constexpr char IAC = char(255), SB = char(250), SE = char(240), NOP = char(241);
constexpr char WILL = char(251), WONT = char(252), DO = char(253), DONT = char(254);
constexpr char BINARY = 0, SGA = 3, COM_PORT = 44;

// Accepts one connection on 127.0.0.1, says `greeting`, then sends `pattern`
// over and over until fwx hangs up, counting what fwx sent.
class FloodingServer {
 public:
  FloodingServer(const Bytes &greeting, const Bytes &pattern) : listener_(fwx_test::loopback_listener(port_)) {
    thread_ = std::thread([this, greeting, pattern] { serve(greeting, pattern); });
  }
  ~FloodingServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::string line() const { return "rfc2217:127.0.0.1:" + std::to_string(port_); }
  size_t received() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  void serve(const Bytes &greeting, Bytes pattern) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 10000) != 1) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    while (pattern.size() < 4096) pattern += pattern;
    for (bool open = true; open && !stop_;) {
      pollfd ends{fd, POLLIN | POLLOUT, 0};
      poll(&ends, 1, 100);
      if (ends.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t count = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) received_ += size_t(count);
        open = count != 0 && !(count < 0 && errno != EAGAIN);
      }
      if (open && (ends.revents & POLLOUT))
        open = send(fd, pattern.data(), pattern.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 || errno == EAGAIN;
    }
    close(fd);
  }

  int port_ = 0;  // before listener_, which sets it
  int listener_;
  std::atomic<bool> stop_{false};
  size_t received_ = 0;
  std::thread thread_;
};

const Bytes kAgrees = {IAC, DO, COM_PORT, IAC, DO, BINARY, IAC, WILL, BINARY};

TEST(TelnetPeer, ANeverEndingStreamOfCommandsCannotHoldTheRun) {
  struct Case {
    const char *name;
    Bytes greeting, pattern;
    int exit_code;
  };
  const Case cases[] = {
      {"IAC NOP", kAgrees, {IAC, NOP}, 15},
      {"WILL/WONT flips", kAgrees, {IAC, WILL, BINARY, IAC, WONT, BINARY}, 15},
      {"DO/DONT flips", kAgrees, {IAC, DO, SGA, IAC, DONT, SGA}, 15},
      {"requests for options fwx refuses", kAgrees, {IAC, DO, char(99), IAC, WILL, char(98)}, 15},
      {"subnegotiations", kAgrees, {IAC, SB, COM_PORT, char(107), char(0x30), IAC, SE}, 15},
      // Never agreeing the option: refused at the 3 s negotiation limit.
      {"IAC NOP before the option", "", {IAC, NOP}, 2},
  };
  for (const Case &c : cases) {
    FloodingServer server(c.greeting, c.pattern);
    const std::string trace_path = fwx_test::scratch_directory() + "/trace";
    fwx_test::ProgramOptions options;
    options.environment = {{"FWX_LINE", server.line()}, {"FWX_TRACE", trace_path}};
    options.timeout_seconds = 40;
    const auto started = Clock::now();
    const auto run = fwx_test::run_program(FWX_PROGRAM, fwx_test::kQuietFast, options);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.errors;
    // The handshake's 180 ticks (9.9 s) and the start-up, or the 3 s limit.
    EXPECT_LT(seconds, c.exit_code == 15 ? 15.0 : 6.0) << c.name;
    // fwx's own opening and settings, and a few dozen answers at most.
    EXPECT_LT(server.received(), 1024u) << c.name;
    if (c.exit_code != 15) continue;
    EXPECT_EQ(run.output, "  Looking for modem...\n  ERROR(15) Handshake failed\n") << c.name;
    // The trace's clock ran with the run's: its end is after the handshake.
    const fwx_test::Trace trace = fwx_test::read_trace(trace_path);
    ASSERT_FALSE(trace.lines.empty()) << c.name;
    EXPECT_GT(trace.lines.back().seconds, 9.0) << c.name << ": " << trace.lines.back().text;
    EXPECT_LT(trace.lines.back().seconds, seconds) << c.name;
  }
}

}  // namespace
