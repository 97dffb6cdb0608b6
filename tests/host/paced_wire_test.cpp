// A line device paced like a serial wire, tried on a socket pair.
#include "line/paced_wire.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "line/host/serial_device_line.h"
#include "line/host/tcp_line.h"
#include "tests/support/held_line_device.h"

namespace {

// A caller that is never late: its clock is the wall clock.
line::Picos on_time(line::Picos now) { return now; }

// The wire's end and the far end of a connected socket pair, both non-blocking.
struct LineEnds {
  int wire = -1;
  int far = -1;
};

LineEnds line_ends() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  return {ends[0], ends[1]};
}

class WireTest : public testing::Test {
 protected:
  WireTest() {
    const LineEnds ends = line_ends();
    device_ = std::make_unique<host::TcpLine>(ends.wire, false);
    wire_ = std::make_unique<line::PacedWire>(*device_);
    far_ = ends.far;
    wire_->set_rate(9600, 0);
    wire_->keep_to(on_time);
  }
  ~WireTest() override {
    if (far_ >= 0) close(far_);
  }

  std::string far_end_reads() {
    char buffer[64];
    const ssize_t count = read(far_, buffer, sizeof buffer);
    return count > 0 ? std::string(buffer, size_t(count)) : "";
  }

  std::unique_ptr<host::TcpLine> device_;
  std::unique_ptr<line::PacedWire> wire_;
  int far_ = -1;
  const line::Picos character_ = line::byte_time(9600);
  const line::Picos start_ = 5 * line::kPicosPerSecond;
};

TEST_F(WireTest, SendsOneByteACharacterTime) {
  for (char c : std::string("ATZ")) wire_->send(uint8_t(c), start_);
  EXPECT_EQ(far_end_reads(), "A");
  EXPECT_EQ(wire_->next_event(), start_ + character_);
  wire_->flush(start_ + character_ - 1);
  EXPECT_EQ(far_end_reads(), "");
  wire_->flush(start_ + character_);
  EXPECT_EQ(far_end_reads(), "T");
  wire_->flush(start_ + 2 * character_);
  EXPECT_EQ(far_end_reads(), "Z");
  EXPECT_EQ(wire_->next_event(), line::kNever);
  // After a pause the next byte goes at once, and the pace starts from it.
  const line::Picos later = start_ + 100 * character_;
  wire_->send('A', later);
  wire_->send('T', later);
  EXPECT_EQ(far_end_reads(), "A");
  EXPECT_EQ(wire_->next_event(), later + character_);
}

// A serial device's wire at 115200 bit/s on a socket pair, whose queue
// stands for the kernel's.
class WireQueue : public testing::Test {
 protected:
  WireQueue() : ends_(line_ends()), device_(ends_.wire), wire_(device_) {
    wire_.set_rate(115200, 0);
    wire_.keep_to(on_time);
  }
  ~WireQueue() override {
    if (ends_.far >= 0) close(ends_.far);
  }

  LineEnds ends_;
  host::SerialDeviceLine device_;
  line::PacedWire wire_;
  const line::Picos character_ = line::byte_time(115200);
  const line::Picos start_ = line::kPicosPerSecond;
};

// A serial device's output queue must be empty, or as good as, before the
// next byte goes: so an XOFF finds almost nothing queued.
TEST_F(WireQueue, BytesWaitWhileTheKernelStillHoldsTheLastOnes) {
  for (char c : std::string("ATZ")) wire_.send(uint8_t(c), start_);
  wire_.flush(start_ + 10 * character_);
  char buffer[8];
  EXPECT_EQ(read(ends_.far, buffer, sizeof buffer), 1);  // the rest waited for this one to go
  wire_.flush(start_ + 11 * character_);
  EXPECT_EQ(read(ends_.far, buffer, sizeof buffer), 1);
  EXPECT_NE(wire_.next_event(), line::kNever);
}

// Bytes that waited for a full kernel keep their due times: once it has room
// they go as fast as its queue lets them (one at a time on this socket, each
// a quarter character after it was full), not a character apart from then on.
TEST_F(WireQueue, BytesThatWaitedGoAsSoonAsTheKernelHasRoom) {
  const std::string sent = "ATZ!";
  for (size_t k = 0; k < sent.size(); ++k) wire_.send(uint8_t(sent[k]), start_ + k * character_);
  std::string received;
  char byte;
  line::Picos now = start_ + sent.size() * character_;
  for (int k = 0; k < 3; ++k) {
    while (read(ends_.far, &byte, 1) == 1) received += byte;
    wire_.flush(now += character_ / 2);
  }
  while (read(ends_.far, &byte, 1) == 1) received += byte;
  EXPECT_EQ(received, sent);
}

// A rate change writes out what the old rate still owed; a device gone by
// then drops the line, and nothing is left to send.
TEST_F(WireQueue, ADeviceGoneDuringARateChangeDropsTheLine) {
  signal(SIGPIPE, SIG_IGN);
  for (char c : std::string("ATZ")) wire_.send(uint8_t(c), start_);
  close(ends_.far);
  ends_.far = -1;
  wire_.set_rate(9600, start_);
  EXPECT_TRUE(wire_.lost());
  EXPECT_EQ(wire_.next_event(), line::kNever);
  wire_.send('A', start_);
  EXPECT_EQ(wire_.next_event(), line::kNever);
}

TEST_F(WireTest, BytesReadTogetherArriveACharacterTimeApart) {
  ASSERT_EQ(write(far_, "\x06\x51\xE2", 3), 3);
  wire_->pump(start_, 9600);
  uint8_t byte = 0;
  line::Picos at = 0;
  ASSERT_TRUE(wire_->take(start_, byte, at));
  EXPECT_EQ(byte, 0x06);
  EXPECT_EQ(at, start_);
  EXPECT_FALSE(wire_->take(start_, byte, at));
  EXPECT_EQ(wire_->next_event(), start_ + character_);
  ASSERT_TRUE(wire_->take(start_ + 3 * character_, byte, at));
  EXPECT_EQ(byte, 0x51);
  EXPECT_EQ(at, start_ + character_);
  ASSERT_TRUE(wire_->take(start_ + 3 * character_, byte, at));
  EXPECT_EQ(at, start_ + 2 * character_);
}

// Each write is one record on a sequenced-packet socket pair, so the far end
// sees how the bytes went to the kernel.
class WireWrites : public testing::Test {
 protected:
  WireWrites() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends), 0);
    // Unix sockets report no unsent bytes: nothing bounds the burst.
    device_ = std::make_unique<host::TcpLine>(ends[0], false);
    wire_ = std::make_unique<line::PacedWire>(*device_);
    far_ = ends[1];
    wire_->set_rate(115200, 0);
    wire_->keep_to(on_time);
  }
  ~WireWrites() override { close(far_); }

  // One string per write, in order.
  std::vector<std::string> writes() {
    std::vector<std::string> all;
    char record[1024];
    for (ssize_t n; (n = read(far_, record, sizeof record)) > 0;) all.emplace_back(record, size_t(n));
    return all;
  }

  std::unique_ptr<host::TcpLine> device_;
  std::unique_ptr<line::PacedWire> wire_;
  int far_ = -1;
  const line::Picos character_ = line::byte_time(115200);
  const line::Picos start_ = line::kPicosPerSecond;
};

// Bytes a UART shifted out one by one wait the gathering window and go in
// one write; so do the ones due when the caller goes to sleep.
TEST_F(WireWrites, BytesDueTogetherGoInOneWrite) {
  const line::Picos window = 8 * character_;
  wire_->gather_writes(window);
  const std::string sent = "ATZ\r";
  for (size_t k = 0; k < sent.size(); ++k) wire_->send(uint8_t(sent[k]), start_ + k * character_);
  EXPECT_EQ(writes(), std::vector<std::string>{});
  EXPECT_EQ(wire_->next_event(), start_ + window);
  wire_->flush(start_ + window);
  EXPECT_EQ(writes(), std::vector<std::string>{"ATZ\r"});

  const line::Picos later = start_ + 100 * character_;
  for (size_t k = 0; k < sent.size(); ++k) wire_->send(uint8_t(sent[k]), later + k * character_);
  // Two are due by then, the others a character apart after them.
  wire_->write_due(later + character_);
  wire_->write_due(later + 10 * character_);
  EXPECT_EQ(writes(), (std::vector<std::string>{"AT", "Z\r"}));
  EXPECT_EQ(wire_->next_event(), line::kNever);
}

// A reader that sleeps while bytes stream in finds them in the kernel: they
// came while it slept, back to back up to the read and not before its last
// look; a burst longer than that runs on from the last byte before it.
TEST_F(WireWrites, ALateReaderStampsWhatWaitedAsReceivedWhileItWaited) {
  wire_->read_late(true);
  // The stamps of `bytes` read at `now`, in characters after start_.
  const auto stamps = [&](const std::string &bytes, line::Picos now) {
    EXPECT_EQ(write(far_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    wire_->pump(now, 115200);
    std::vector<int64_t> all;
    uint8_t byte;
    line::Picos at;
    while (wire_->take(line::kNever - 1, byte, at))
      all.push_back((int64_t(at) - int64_t(start_)) / int64_t(character_));
    return all;
  };
  EXPECT_EQ(stamps("ABC", start_), (std::vector<int64_t>{-2, -1, 0}));
  EXPECT_EQ(stamps("DE", start_ + 100 * character_), (std::vector<int64_t>{99, 100}));
  EXPECT_EQ(stamps("FGHIJ", start_ + 101 * character_), (std::vector<int64_t>{101, 102, 103, 104, 105}));
}

// A caller that ran late hands over what fell due while it was away all at
// once: its bytes go as a UART would have sent them from then on, the first
// ones within the gathering window, never faster in wall time; meanwhile
// the sender is held.
TEST_F(WireWrites, ALateCallerSendsLaterNeverFaster) {
  const line::Picos window = 8 * character_;
  wire_->gather_writes(window);
  line::Picos wall = start_ + 50 * line::kPicosPerSecond / 1000;  // 50 ms behind
  wire_->keep_to([&wall](line::Picos) { return wall; });
  const std::string sent(40, 'U');
  for (size_t k = 0; k < sent.size(); ++k) wire_->send(uint8_t(sent[k]), start_ + k * character_);
  const line::Picos caught_up = start_ + sent.size() * character_;
  EXPECT_GT(wire_->ready_for_byte(caught_up), caught_up);
  size_t received = 0;
  for (int step = 0; step <= 40; ++step, wall += character_) {
    wire_->write_due(caught_up + step * character_);
    for (const std::string &write : writes()) received += write.size();
    // Started by now, plus the window and the two characters of jitter.
    EXPECT_LE(received, size_t(step + 1 + 8 + 2)) << "after " << step << " characters";
  }
  EXPECT_EQ(received, sent.size());
}

// While XON/XOFF are flow control, an XOFF read holds what is not yet
// written, as the far UART's would be, and a sender that fills the queue
// meanwhile is held; the XON lets it go. Both still reach the caller.
TEST_F(WireTest, AnXoffReadStopsTheBytesNotYetWritten) {
  for (const bool obeyed : {true, false}) {
    SCOPED_TRACE(obeyed ? "XON/XOFF in use" : "XON/XOFF not in use");
    const line::Picos at = start_ + (obeyed ? 0 : 200 * character_);
    wire_->set_xon_xoff(obeyed);
    ASSERT_EQ(write(far_, "\x13", 1), 1);
    wire_->pump(at, 9600);
    EXPECT_EQ(wire_->stopped_by_xoff(), obeyed);
    for (char c : std::string("AT")) wire_->send(uint8_t(c), at);
    EXPECT_EQ(far_end_reads(), obeyed ? "" : "A");
    uint8_t byte = 0;
    line::Picos stamp = 0;
    ASSERT_TRUE(wire_->take(at, byte, stamp));
    EXPECT_EQ(byte, 0x13);
    if (!obeyed) continue;
    EXPECT_EQ(wire_->next_event(), line::kNever);
    const std::string more(14, 'Z');
    for (char c : more) wire_->send(uint8_t(c), at);
    EXPECT_GT(wire_->ready_for_byte(at + 100 * character_), at + 100 * character_);
    ASSERT_EQ(write(far_, "\x11", 1), 1);
    wire_->pump(at + 100 * character_, 9600);
    EXPECT_FALSE(wire_->stopped_by_xoff());
    EXPECT_EQ(wire_->ready_for_byte(at + 100 * character_), at + 100 * character_);
    EXPECT_EQ(far_end_reads(), "AT" + more);
    ASSERT_TRUE(wire_->take(at + 100 * character_, byte, stamp));
    EXPECT_EQ(byte, 0x11);
  }
}

// Where the far UART obeys XON and XOFF (a COM port), the XON that ends a
// stop never comes back: an XOFF that still does stops nothing here.
TEST(PacedWireXonXoff, AFarUartThatObeysThemLeavesThemToIt) {
  struct ObeyingFarUart : host::TcpLine {
    using TcpLine::TcpLine;
    bool set_xon_xoff(bool) override { return true; }
  };
  const LineEnds ends = line_ends();
  ObeyingFarUart device(ends.wire, false);
  line::PacedWire wire(device);
  wire.keep_to(on_time);
  wire.set_xon_xoff(true);
  ASSERT_EQ(write(ends.far, "\x13", 1), 1);
  const line::Picos at = line::kPicosPerSecond;
  wire.pump(at, 9600);
  EXPECT_FALSE(wire.stopped_by_xoff());
  wire.send('A', at);
  char byte = 0;
  EXPECT_EQ(read(ends.far, &byte, 1), 1);
  EXPECT_EQ(byte, 'A');
  close(ends.far);
}

TEST_F(WireTest, AClosedFarEndDropsTheLineLikeASilentModem) {
  wire_->send('A', start_);
  wire_->send('T', start_);
  close(far_);
  far_ = -1;
  wire_->pump(start_, 9600);
  EXPECT_TRUE(wire_->lost());
  EXPECT_EQ(device_->descriptor(), -1);
  // What was still to send is gone; nothing more is due.
  EXPECT_EQ(wire_->next_event(), line::kNever);
  wire_->send('Z', start_ + character_);
  EXPECT_EQ(wire_->next_event(), line::kNever);
}

}  // namespace

namespace {

using fwx_test::HeldLineDevice;
using Rates = std::vector<std::pair<uint32_t, size_t>>;

// A rate change returns at once: the bytes sent before it leave at the old
// rate, the ones after it wait, and the device switches once it has drained,
// however long that takes.
TEST(PacedWireRateChange, WaitsForTheOldBytesAndTheDrainWithoutHoldingTheCaller) {
  HeldLineDevice device;
  line::PacedWire wire(device);
  wire.keep_to(on_time);
  const line::Picos start = line::kPicosPerSecond;
  const line::Picos character = line::byte_time(9600);
  wire.send('A', start);
  wire.send('T', start);
  device.far_end_drained = false;
  wire.set_rate(19200, start);
  wire.send('Z', start);
  EXPECT_EQ(device.sent, "AT");
  EXPECT_TRUE(wire.rate_change_pending());
  EXPECT_EQ(wire.rate(), 9600u);
  EXPECT_EQ(wire.next_event(), start + character / 4);
  wire.flush(start + 100 * character);
  EXPECT_EQ(device.sent, "AT");
  EXPECT_EQ(device.rates, (Rates{{9600, 0}}));

  device.far_end_drained = true;
  const line::Picos drained = start + 101 * character;
  wire.flush(drained);
  EXPECT_FALSE(wire.rate_change_pending());
  EXPECT_EQ(device.rates, (Rates{{9600, 0}, {19200, 2}}));
  EXPECT_EQ(device.sent, "ATZ");
  EXPECT_EQ(wire.rate(), 19200u);
  EXPECT_EQ(wire.next_event(), line::kNever);
}

// Changes pile up in order, each after the bytes sent before it; a change
// back to the rate still in force while another is pending is one too.
TEST(PacedWireRateChange, ChangesInARowTakeEffectInOrder) {
  HeldLineDevice device;
  line::PacedWire wire(device);
  wire.keep_to(on_time);
  line::Picos now = line::kPicosPerSecond;
  device.far_end_drained = false;
  wire.send('1', now);
  wire.set_rate(19200, now);
  wire.send('2', now);
  wire.set_rate(9600, now);
  wire.send('3', now);
  wire.set_rate(9600, now);  // already on its way
  EXPECT_EQ(device.sent, "1");
  device.far_end_drained = true;
  for (int k = 0; k < 20 && wire.next_event() != line::kNever; ++k) wire.flush(now = wire.next_event());
  EXPECT_EQ(device.sent, "123");
  EXPECT_EQ(device.rates, (Rates{{9600, 0}, {19200, 1}, {9600, 2}}));
}

// What has left is what the device took less what it still holds, where it
// tells; a queue it cannot tell counts as gone.
TEST(PacedWireBytesLeft, AreTheBytesTheDeviceTookLessThoseItStillHolds) {
  const struct {
    int in_queue;
    uint64_t left;
  } cases[] = {{-1, 3}, {0, 3}, {2, 1}, {3, 0}, {7, 0}};
  for (const auto &c : cases) {
    HeldLineDevice device;
    line::PacedWire wire(device);
    for (char byte : std::string("ATZ")) wire.send(uint8_t(byte), 0);
    ASSERT_TRUE(wire.write_out(0));
    device.in_queue = c.in_queue;
    EXPECT_EQ(wire.bytes_left(), c.left) << c.in_queue;
  }
}

}  // namespace
