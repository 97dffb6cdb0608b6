// The RFC 2217 client against a scripted server on a socket pair: the
// bytes on the wire, byte for byte.
#include "line/host/rfc2217_port.h"

#include <fcntl.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "line/host/rfc2217_line.h"
#include "line/paced_wire.h"

namespace {

using Bytes = std::string;

constexpr char IAC = char(255), SB = char(250), SE = char(240);
constexpr char WILL = char(251), WONT = char(252), DO = char(253), DONT = char(254);
constexpr char BINARY = 0, SGA = 3, TIMING_MARK = 6, COM_PORT = 44;

Bytes command(std::initializer_list<char> body) {
  Bytes bytes{IAC, SB, COM_PORT};
  bytes += Bytes(body);
  return bytes + Bytes{IAC, SE};
}

// What ser2net's telnet(rfc2217) accepter says on a new connection.
const Bytes kServerGreeting = {IAC, WILL, SGA,    IAC, DO, SGA, IAC, WILL,  1, IAC, DONT, 1,
                               IAC, DO,   BINARY, IAC, WILL, BINARY, IAC, DO, COM_PORT};

class ComPortServer : public testing::Test {
 protected:
  ComPortServer() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    client_ = ends[0];
    server_ = ends[1];
    port_ = std::make_unique<host::Rfc2217Port>(client_);
  }
  ~ComPortServer() override {
    port_.reset();
    close(client_);
    if (server_ >= 0) close(server_);
  }

  void server_says(const Bytes &bytes) {
    ASSERT_EQ(write(server_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  Bytes server_reads() {
    Bytes all;
    char buffer[512];
    for (ssize_t count; (count = read(server_, buffer, sizeof buffer)) > 0;)
      all.append(buffer, size_t(count));
    return all;
  }
  void port_receives(const Bytes &bytes) {
    port_->received(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  }
  void open_agreed() {
    server_says(kServerGreeting);
    std::string error;
    ASSERT_TRUE(port_->open(1000, error)) << error;
    server_reads();
  }

  int client_ = -1, server_ = -1;
  std::unique_ptr<host::Rfc2217Port> port_;
};

TEST_F(ComPortServer, OpenNegotiatesBinaryAndTheComPortThenSets8N1WithoutFlowControl) {
  server_says(kServerGreeting);
  std::string error;
  ASSERT_TRUE(port_->open(1000, error)) << error;
  const Bytes sent = server_reads();
  const Bytes negotiation = {IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA,
                             IAC, DO,   SGA,    IAC, WILL, COM_PORT};
  ASSERT_EQ(sent.substr(0, negotiation.size()), negotiation);
  const Bytes rest = sent.substr(negotiation.size());
  // ser2net's ECHO offer is declined; nothing else is sent but the settings.
  EXPECT_EQ(rest, Bytes({IAC, DONT, 1}) + command({2, 8}) + command({3, 1}) + command({4, 1}) +
                      command({5, 1}));
}

TEST(Rfc2217Open, FailsClearlyWhenTheServerDoesNotTakeTheOption) {
  struct Case {
    Bytes server_says;
    bool hang_up;  // after accepting
    const char *reason;
  };
  const Case cases[] = {
      {{IAC, DONT, COM_PORT}, false, "did not agree telnet COM-PORT-OPTION (RFC 2217) within 50 ms"},
      {"", false, "did not agree telnet COM-PORT-OPTION (RFC 2217) within 50 ms; a raw TCP port is tcp:HOST:PORT"},
      {"", true, "closed the connection"},
  };
  for (const Case &c : cases) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    if (!c.server_says.empty()) {
      ASSERT_EQ(write(ends[1], c.server_says.data(), c.server_says.size()),
                ssize_t(c.server_says.size()));
    }
    if (c.hang_up) shutdown(ends[1], SHUT_WR);
    host::Rfc2217Port port(ends[0]);
    std::string error;
    EXPECT_FALSE(port.open(50, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    close(ends[0]);
    close(ends[1]);
  }
}

TEST_F(ComPortServer, DataIsEscapedBothWaysAndNotificationsAreNotData) {
  open_agreed();
  for (uint8_t byte : {uint8_t('A'), uint8_t(0xFF), uint8_t(0x00)})
    ASSERT_EQ(port_->write_character(byte), 1);
  EXPECT_EQ(server_reads(), Bytes({'A', IAC, IAC, 0}));

  // A modem-state notification (107) between data bytes, and an escaped 0xFF.
  const Bytes from_server = Bytes{'O', IAC, IAC, 'K'} + command({107, char(0x30)}) + "\r\n";
  const std::string_view data =
      port_->received(reinterpret_cast<const uint8_t *>(from_server.data()), from_server.size());
  EXPECT_EQ(data, Bytes({'O', IAC, 'K', '\r', '\n'}));
  EXPECT_FALSE(port_->failed());
}

TEST_F(ComPortServer, RateAndModemLinesBecomeCommandsOnlyWhenTheyChange) {
  open_agreed();
  port_->set_rate(19200);
  port_->set_rate(19200);
  EXPECT_EQ(server_reads(), command({1, 0, 0, 0x4B, 0}));
  port_->set_rate(115200);
  EXPECT_EQ(server_reads(), command({1, 0, 1, char(0xC2), 0}));
  port_->set_modem_lines(true, true);
  EXPECT_EQ(server_reads(), command({5, 8}) + command({5, 11}));
  port_->set_modem_lines(true, true);
  port_->set_modem_lines(false, true);
  EXPECT_EQ(server_reads(), command({5, 9}));
}

// The server answers each SET-BAUDRATE with the rate it set; what it refused
// or never answered is the first rate it did not acknowledge.
TEST_F(ComPortServer, ARateNotAcknowledgedIsTold) {
  using std::chrono::milliseconds;
  const auto answer = [&](char b2, char b3) {
    const Bytes reply = command({101, 0, 0, b2, b3});
    port_->received(reinterpret_cast<const uint8_t *>(reply.data()), reply.size());
  };
  open_agreed();
  EXPECT_EQ(port_->unacknowledged_rate(milliseconds(0)), 0u);
  port_->set_rate(19200);
  EXPECT_EQ(port_->unacknowledged_rate(milliseconds(60'000)), 0u) << "not yet overdue";
  EXPECT_EQ(port_->unacknowledged_rate(milliseconds(0)), 19200u);
  answer(0x4B, 0);
  EXPECT_EQ(port_->unacknowledged_rate(milliseconds(0)), 0u);
  port_->set_rate(9600);
  port_->set_rate(57600);
  answer(char(0xE1), 0);  // 57600 for the 9600: refused
  answer(char(0xE1), 0);
  EXPECT_EQ(port_->unacknowledged_rate(milliseconds(60'000)), 9600u);
}

TEST_F(ComPortServer, XonXoffAtTheFarUartIsACommandOnlyWhenItChanges) {
  open_agreed();
  port_->set_xon_xoff(true);
  port_->set_xon_xoff(true);
  EXPECT_EQ(server_reads(), command({5, 2}));
  port_->set_xon_xoff(false);
  EXPECT_EQ(server_reads(), command({5, 1}));
}

// While the far UART obeys XON/XOFF, fwx keeps no more than 4 KiB ahead of
// what the server has read: it asks for a timing mark every 512 bytes, one
// at a time, and a refusal (WONT) answers it as well as an agreement. Until
// the first answer nothing is held back: a server may never answer.
TEST_F(ComPortServer, AtTheFarUartsXonXoffWritesStayAWindowAheadOfTheServer) {
  open_agreed();
  port_->set_xon_xoff(true);
  server_reads();
  // Bytes written one by one until the port takes no more (or `most`), and
  // what the server got of them.
  const auto write_all = [this](char c, int most, Bytes &got) {
    int taken = 0;
    while (taken < most && port_->write_character(uint8_t(c)) == 1) {
      ++taken;
      got += server_reads();
    }
    return taken;
  };
  const Bytes mark = {IAC, DO, TIMING_MARK};
  Bytes got;
  EXPECT_EQ(write_all('x', 1000, got), 1000);
  EXPECT_EQ(got, Bytes(512, 'x') + mark + Bytes(488, 'x')) << "one mark at a time";

  port_receives({IAC, WONT, TIMING_MARK});  // read up to byte 512
  got.clear();
  EXPECT_EQ(write_all('y', 10000, got), 512 + 4096 - 1000);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(got, Bytes(24, 'y') + mark + Bytes(512 + 4096 - 1000 - 24, 'y'));

  // Read up to byte 1024; the option itself fwx declines.
  port_receives({IAC, WILL, TIMING_MARK});
  got.clear();
  EXPECT_EQ(write_all('z', 10000, got), 512);
  EXPECT_EQ(got, Bytes({IAC, DONT, TIMING_MARK}) + "z" + mark + Bytes(511, 'z'));

  // Without XON/XOFF at the far end, nothing is counted.
  port_->set_xon_xoff(false);
  got.clear();
  EXPECT_EQ(write_all('n', 10000, got), 10000);
}

// libtelnet answers a request it refuses every time it comes, and every
// flip of a peer that keeps changing its mind: only a changed answer goes
// out, and no more than 64 in all (ser2net's ECHO offer was the first).
TEST_F(ComPortServer, NegotiationIsAnsweredOnlyWhenTheAnswerChangesAndBoundedInAll) {
  open_agreed();
  port_receives({IAC, DO, char(99), IAC, DO, char(99), IAC, DO, char(99)});
  EXPECT_EQ(server_reads(), Bytes({IAC, WONT, char(99)}));
  Bytes flips;
  for (int i = 0; i < 100; ++i) flips += Bytes{IAC, WONT, BINARY, IAC, WILL, BINARY};
  port_receives(flips);
  Bytes answers;
  for (int i = 0; i < 62; ++i) answers += Bytes{IAC, i % 2 ? DO : DONT, BINARY};
  EXPECT_EQ(server_reads(), answers);
  // fwx's own commands are no answers and still go out.
  port_->set_rate(19200);
  EXPECT_EQ(server_reads(), command({1, 0, 0, 0x4B, 0}));
}

// The server switches its UART when the command arrives: the bytes at the
// old rate must have had their time on the far wire first. The port says
// when they have; the asker waits, not the port.
TEST_F(ComPortServer, ARateChangeWaitsForTheBytesAtTheOldRateToLeave) {
  open_agreed();
  port_->set_rate(9600);
  server_reads();
  const auto written = std::chrono::steady_clock::now();
  for (char c : std::string("ATZ")) port_->write_character(uint8_t(c));
  EXPECT_FALSE(port_->far_end_idle());
  while (!port_->far_end_idle()) {
  }
  const auto waited = std::chrono::steady_clock::now() - written;
  port_->set_rate(19200);
  // Three characters, and one more for the network's jitter, at 9600 bit/s.
  EXPECT_GE(waited, std::chrono::microseconds(4 * 1041));
  EXPECT_EQ(server_reads(), "ATZ" + command({1, 0, 0, 0x4B, 0}));
}

// Through the pacer, a rate change is a state: the call returns at once,
// the bytes before it go out, and the command follows once the far UART
// has had their time, carried by flush().
TEST_F(ComPortServer, AWireOnTheComPortFollowsTheUartAndCarriesTheData) {
  server_says(kServerGreeting);
  port_.reset();
  host::Rfc2217Line device(client_);
  std::string error;
  ASSERT_TRUE(device.negotiate(1000, error)) << error;
  server_reads();
  line::PacedWire wire(device);
  EXPECT_EQ(server_reads(), command({1, 0, 0, 0x25, char(0x80)}));  // the wire's 9600
  const line::Picos start = line::kPicosPerSecond;
  wire.send('A', start);
  const auto asked = std::chrono::steady_clock::now();
  wire.set_rate(115200, start);
  EXPECT_TRUE(wire.rate_change_pending());
  EXPECT_EQ(wire.rate(), 9600u);
  wire.set_modem_lines(true, false, start);
  wire.send(0xFF, start);
  EXPECT_EQ(server_reads(), "A");
  EXPECT_NE(wire.next_event(), line::kNever);
  line::Picos now = start;
  while (wire.rate_change_pending()) wire.flush(now += line::byte_time(9600) / 4);
  // "A" and a character more at 9600 bit/s.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::microseconds(2 * 1041));
  EXPECT_EQ(wire.rate(), 115200u);
  wire.flush(now);
  const Bytes expected =
      command({1, 0, 1, char(0xC2), 0}) + command({5, 8}) + command({5, 12}) + Bytes{IAC, IAC};
  EXPECT_EQ(server_reads(), expected);

  server_says(Bytes{IAC, IAC, 0x13});
  wire.pump(2 * line::kPicosPerSecond, 115200);
  uint8_t byte;
  line::Picos at;
  ASSERT_TRUE(wire.take(3 * line::kPicosPerSecond, byte, at));
  EXPECT_EQ(byte, 0xFF);
  ASSERT_TRUE(wire.take(3 * line::kPicosPerSecond, byte, at));
  EXPECT_EQ(byte, 0x13);
  client_ = -1;  // the device closes it
}

}  // namespace
