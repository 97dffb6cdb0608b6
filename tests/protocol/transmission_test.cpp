#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/images.h"
#include "platform/pc/machine.h"
#include "protocol/transmission.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/case_name.h"

namespace fwx_test {
namespace {

using Bytes = std::vector<uint8_t>;

// An image of three chunks whose bytes never look like a modem code.
struct SmallImage {
  Bytes data = Bytes(1500);
  ImageRef chunks[3];
  // The lengths add up to the 1500 bytes of data, and the one-byte chunk in the middle makes the
  // sender change chunks twice in a row.
  uint16_t lengths[3] = {700, 1, 799};

  SmallImage() {
    // Values run from 0x40 to 0x7C, clear of the status codes and of XON and XOFF. The period of
    // 61 does not divide 700, so chunk 1 starts with 0x5D and not 0x40, and chunks sent in the
    // wrong order would show in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0x40 + i % 61);
    // The chunks refer to data's own buffer, so data must not be resized after this.
    chunks[0] = data.data();
    chunks[1] = data.data() + 700;
    chunks[2] = data.data() + 701;
  }
  uint16_t send() { return send_image_bytes(chunks, lengths, 3, false); }
};

class Transmission : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // send_image_bytes() is called directly in several tests, without transmit_loader(), which
    // would set this flag itself.
    RunFlags.honour_xon_xoff = 1;
  }
  // A byte from the modem already waiting in RxRing.
  void leave_in_ring(uint8_t byte) {
    // The byte has to be in the ring before the stream starts, so the line is run until the script
    // has nothing left to send.
    modem_.send({byte}, kConfiguredRate, machine().now());
    deliver_pending();
  }
};

// One case for a stream that is interrupted after 300 of its 1500 bytes. min_ticks is the time the
// modem's flow control should hold the sender up, on top of the transmission itself.
struct StreamRow {
  const char *name;
  std::vector<Send> from_modem;  // once 300 image bytes have arrived
  uint16_t result;
  bool whole_image;
  uint64_t min_ticks = 0;
};

const uint32_t R = kConfiguredRate;
// An XOFF with no XON ends the stream as NOT_RESPONDING after 180 ticks, while an XON 50 ticks
// later lets all 1500 bytes through and the result is 0.
const StreamRow kDrainRows[] = {
    {"no reply", {}, 0, true},
    {"modem error 24", {{{24}, R}}, 24, false},
    {"modem error 27", {{{27}, R}}, 27, false},
    {"modem error 29", {{{29}, R}}, 29, false},
    // Nothing but a modem error code keeps its value: the others would be
    // reported with the text of a progress, success or command-line status.
    {"20 before the image is out", {{{20}, R}}, UNEXPECTED_REPLY, false},
    {"zero", {{{0}, R}}, UNEXPECTED_REPLY, false},
    {"1, the abort", {{{1}, R}}, UNEXPECTED_REPLY, false},
    {"3, OK", {{{3}, R}}, UNEXPECTED_REPLY, false},
    {"7, bad bit rate", {{{7}, R}}, UNEXPECTED_REPLY, false},
    {"14, handshake complete", {{{14}, R}}, UNEXPECTED_REPLY, false},
    {"22, erasure complete", {{{22}, R}}, UNEXPECTED_REPLY, false},
    {"30, code corrupted", {{{30}, R}}, UNEXPECTED_REPLY, false},
    {"other byte", {{{0x41}, R}}, UNEXPECTED_REPLY, false},
    {"high byte", {{{0xE7}, R}}, UNEXPECTED_REPLY, false},
    {"XOFF held too long", {{{XOFF}, R}}, NOT_RESPONDING, false, 180},
    {"short XOFF hold", {{{XOFF}, R}, {{XON}, R, 50 * kTickTime}}, 0, true, 50},
    {"flow control only", {{{XOFF, XON, XOFF, XON}, R}}, 0, true},
};

// Each case of a table on the fixture above.
template <class Row>
class TransmissionRow : public Transmission, public testing::WithParamInterface<Row> {};

using DrainWait = TransmissionRow<StreamRow>;

TEST_P(DrainWait, ByteDuringItEndsTheStream) {
  const StreamRow &row = GetParam();
  SmallImage image;
  // This has to be scripted before send(), which returns only when the stream is over.
  modem_.after_count(300, row.from_modem);
  const uint64_t start = ticks();

  EXPECT_EQ(image.send(), row.result);

  EXPECT_GE(ticks() - start, row.min_ticks);
  // The margin covers the transmission itself: at ten bits a byte, 1500 bytes at 57600 bit/s take
  // about 260 ms, a little under five ticks of 55 ms.
  EXPECT_LT(ticks() - start, row.min_ticks + 5);
  // Lets the bytes that were queued or on the line when send() returned reach the modem before its
  // record is read.
  run_bytes(12);
  if (row.whole_image) {
    EXPECT_EQ(received_from(0), image.data);
  } else {
    // The stream stopped within the burst in flight when the byte came.
    EXPECT_LT(received_from(0).size(), 300u + 24);
    // What did arrive must be an unbroken prefix of the image, with no byte skipped or doubled.
    EXPECT_EQ(received_from(0), Bytes(image.data.begin(), image.data.begin() + received_from(0).size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, DrainWait, testing::ValuesIn(kDrainRows), RowName());

struct WaitingByteRow {
  const char *name;
  uint8_t byte;
  uint16_t result;
};

const WaitingByteRow kWaitingByteRows[] = {
    {"error 24", 24, 24},
    {"error 27", 27, 27},
    {"error 29", 29, 29},
    {"23", 23, UNEXPECTED_REPLY},
    {"30", 30, UNEXPECTED_REPLY},
    {"20", 20, UNEXPECTED_REPLY},
    {"zero", 0, UNEXPECTED_REPLY},
    {"0xFF", 0xFF, UNEXPECTED_REPLY},
};

using ByteWaitingWhenTheStreamStarts = TransmissionRow<WaitingByteRow>;

// The check for a reply comes after a byte has been sent, not before: with a 24 already in the
// ring, the modem still gets data[0], 0x40, and nothing more.
TEST_P(ByteWaitingWhenTheStreamStarts, EndsItAfterOneByte) {
  leave_in_ring(GetParam().byte);
  SmallImage image;

  EXPECT_EQ(image.send(), GetParam().result);

  // Gives any further byte time to arrive, so that a stream that had run on would fail the next
  // check.
  run_bytes(4);
  EXPECT_EQ(received_from(0), Bytes{image.data[0]});
}

INSTANTIATE_TEST_SUITE_P(Rows, ByteWaitingWhenTheStreamStarts, testing::ValuesIn(kWaitingByteRows), RowName());

TEST_F(Transmission, NeverMoreThanElevenBytesAreQueued) {
  SmallImage image;
  uint16_t most = 0;
  // Sample the ring from the modem's side as each byte arrives.
  struct Watch : ModemScript {
    uint16_t *most;
    void receive(uint8_t b, uint32_t r, line::Picos at) override {
      // The base class records the byte and plays the script, so it is called before the queue is
      // sampled.
      ModemScript::receive(b, r, at);
      *most = std::max(*most, tx_pending());
    }
  } watch;
  watch.most = &most;
  machine().attach_line(&watch);

  EXPECT_EQ(image.send(), 0);
  EXPECT_LE(most, 11);
  EXPECT_GE(most, 9);  // bursts, not one byte at a time
}

struct VerdictRow {
  const char *name;
  std::vector<Send> after_image;  // once the whole loader has arrived
  std::vector<Send> during;       // once `during_at` loader bytes have arrived
  bool result;
  StatusCode status;
  bool crc_line;
  uint64_t min_ticks = 0;
  size_t during_at = 1000;
};

const size_t N = LoaderImageLength;
// A verdict byte is read as signed, so 0xE7 becomes 231 - 256 = -25. The rows that fail while the
// image is going out expect no CRC line. With five bytes to go, an error code such as 28 is
// reported as it is, but a 20 becomes UNEXPECTED_REPLY.
const VerdictRow kVerdictRows[] = {
    {"verdict 20", {{{20}, R, 200 * kMillisecond}}, {}, 1, DOWNLOAD_OK, true},
    {"verdict 25", {{{25}, R}}, {}, 0, BAD_CRC, true},
    {"verdict 0xE7", {{{0xE7}, R}}, {}, 0, StatusCode(-25), true},
    {"verdict 0", {{{0}, R}}, {}, 0, StatusCode(0), true},
    {"verdict 22 reads as progress", {{{22}, R}}, {}, 0, UNEXPECTED_REPLY, true},
    {"verdict 3 reads as OK", {{{3}, R}}, {}, 0, UNEXPECTED_REPLY, true},
    {"no verdict", {}, {}, 0, NOT_RESPONDING, true, 108},
    {"verdict after 108 ticks", {{{20}, R, 110 * kTickTime}}, {}, 0, NOT_RESPONDING, true, 108},
    {"flow control then verdict", {{{XOFF}, R}, {{XON}, R, 20 * kTickTime}, {{20}, R}}, {}, 1, DOWNLOAD_OK, true},
    {"20 during a drain wait", {}, {{{20}, R}}, 0, UNEXPECTED_REPLY, false},
    // The 0 is no end of the image: bytes of it are still queued.
    {"0 during a drain wait, then 20", {}, {{{0}, R}, {{20}, R, 10 * kTickTime}}, 0, UNEXPECTED_REPLY, false},
    {"27 during a drain wait", {}, {{{27}, R}}, 0, BLOCK_ERASE_ERROR, false},
    // A verdict is the modem's word on the whole image: it counts only once
    // the last byte is on the line.
    {"20 with ten bytes to go", {}, {{{20}, R}}, 0, UNEXPECTED_REPLY, false, 0, N - 10},
    {"20 with five bytes to go", {}, {{{20}, R}}, 0, UNEXPECTED_REPLY, false, 0, N - 5},
    {"20 while the last byte is on the line", {}, {{{20}, R}}, 0, UNEXPECTED_REPLY, false, 0, N - 1},
    {"0 with five bytes to go, then 20", {}, {{{0}, R}, {{20}, R, 5 * kTickTime}}, 0, UNEXPECTED_REPLY, false, 0,
     N - 5},
    {"28 with five bytes to go", {}, {{{28}, R}}, 0, WRITE_ERROR, false, 0, N - 5},
    {"XOFF then XON with bytes queued", {{{20}, R}}, {{{XOFF}, R}, {{XON}, R, 10 * kTickTime}}, 1, DOWNLOAD_OK,
     true, 0, N - 6},
    {"XOFF held with bytes queued", {}, {{{XOFF}, R}}, 0, NOT_RESPONDING, false, 180, N - 6},
};

using LoaderVerdict = TransmissionRow<VerdictRow>;

TEST_P(LoaderVerdict, DecidesThePhase) {
  const VerdictRow &row = GetParam();
  RunFlags.honour_xon_xoff = 0;
  if (!row.during.empty()) modem_.after_count(row.during_at, row.during);
  if (!row.after_image.empty()) modem_.after_count(N, row.after_image);
  fwx_test::CapturedOutput captured_stdout;
  const uint64_t start = ticks();

  const bool result = transmit_loader();

  const uint64_t took = ticks() - start;
  const std::string printed = captured_stdout.text();
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(run_status, row.status);
  EXPECT_EQ(printed, std::string("  Transmitting Loader...\n") + (row.crc_line ? "  Modem Calculating CRC...\n" : ""));
  if (row.result) {
    EXPECT_EQ(received_from(0), Bytes(LoaderImage, LoaderImage + N));
  }
  EXPECT_EQ(RunFlags.honour_xon_xoff, 1);
  EXPECT_FALSE(machine().cursor_visible());
  EXPECT_GE(took, row.min_ticks);
}

INSTANTIATE_TEST_SUITE_P(Rows, LoaderVerdict, testing::ValuesIn(kVerdictRows), RowName());

// Sends the verdict so that it lands `early` before the tick that ends the
// 108-tick verdict wait.
class VerdictAtTheDeadline : public ModemScript {
 public:
  VerdictAtTheDeadline(const pc::Machine &machine, line::Picos early) : machine_(machine), early_(early) {}
  void receive(uint8_t byte, uint32_t rate, line::Picos at) override {
    // The base call comes first, so that received() already includes this byte when its size is
    // compared.
    ModemScript::receive(byte, rate, at);
    if (received().size() != LoaderImageLength) return;
    // The wait was armed as the last byte went to the UART, within the tick now running.
    const line::Picos deadline = line::tick_time(machine_.timer_ticks() + 108);
    // send() takes the time at which the byte starts, so one byte time is subtracted to make it
    // end `early_` before the deadline. If the last loader byte arrives in tick 500, the deadline
    // is the start of tick 608.
    send({DOWNLOAD_OK}, rate, deadline - early_ - line::byte_time(rate));
  }

 private:
  const pc::Machine &machine_;
  line::Picos early_;
};

struct DeadlineRow {
  const char *name;
  line::Picos early;
  StatusCode status;
};

const DeadlineRow kDeadlineRows[] = {
    {"one byte time early", line::byte_time(R), DOWNLOAD_OK},
    {"in the last tick", 0, NOT_RESPONDING},
};

using VerdictAtTheEndOfTheWait = TransmissionRow<DeadlineRow>;

TEST_P(VerdictAtTheEndOfTheWait, CountsOnlyBeforeTheTickThatEndsIt) {
  const DeadlineRow &row = GetParam();
  RunFlags.verbose = 0;
  VerdictAtTheDeadline modem(machine(), row.early);
  machine().attach_line(&modem);

  EXPECT_EQ(transmit_loader(), row.status == DOWNLOAD_OK);
  EXPECT_EQ(run_status, row.status);
  machine().attach_line(nullptr);  // before the modem goes
}

INSTANTIATE_TEST_SUITE_P(Rows, VerdictAtTheEndOfTheWait, testing::ValuesIn(kDeadlineRows), RowName());

TEST_F(Transmission, LoaderGoesOutWholeAndInOrder) {
  modem_.after_count(LoaderImageLength, {{{20}, R}});
  fwx_test::CapturedOutput captured_stdout;
  ASSERT_TRUE(transmit_loader());
  captured_stdout.text();
  EXPECT_EQ(received_from(0), Bytes(LoaderImage, LoaderImage + LoaderImageLength));
}

TEST_F(Transmission, QuietLoaderPrintsNothingAndLeavesTheCursor) {
  RunFlags.verbose = 0;
  modem_.after_count(LoaderImageLength, {{{20}, R}});
  fwx_test::CapturedOutput captured_stdout;
  EXPECT_TRUE(transmit_loader());
  EXPECT_EQ(captured_stdout.text(), "");
  EXPECT_TRUE(machine().cursor_visible());
}

TEST_F(Transmission, ModemResetWaitIs22To23TicksInQuietRunsToo) {
  RunFlags.verbose = 0;
  machine().run_for(kTickTime / 3);  // start between two ticks
  const line::Picos start = machine().now();
  fwx_test::CapturedOutput captured_stdout;

  wait_modem_reset();

  EXPECT_EQ(captured_stdout.text(), "  Waiting for modem to reset...\n");
  const line::Picos took = machine().now() - start;
  EXPECT_GE(took, 22 * kTickTime);
  EXPECT_LE(took, 23 * kTickTime);
  EXPECT_TRUE(modem_.received().empty());
}

}  // namespace
}  // namespace fwx_test
