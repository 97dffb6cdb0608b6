#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/modem_constants.h"
#include "serial/uart.h"
#include "tests/support/serial_fixture.h"

namespace fwx_test {
namespace {

// Stepping by 13, which is odd, runs through all 256 values before repeating, so a lost or swapped
// neighbour shows in a comparison. For example, sequence(4, 0x30) gives 0x30, 0x3D, 0x4A, 0x57.
std::vector<uint8_t> sequence(int count, uint8_t first = 0) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i * 13));
  return bytes;
}

// Fills the ring without starting the transmitter; callers that want the bytes sent must kick
// afterwards.
void queue(const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes) tx_enqueue(b);
}

std::vector<uint8_t> drain_rx() {
  std::vector<uint8_t> bytes;
  uint8_t b;
  while (serial_get(&b)) bytes.push_back(b);
  return bytes;
}

using Rings = SerialTest;

TEST_F(Rings, EnqueueReportsBacklogFromTheEleventhHeldByte) {
  // The result is about the backlog after the byte is stored: the first ten calls give false, the
  // eleventh (i == 10) gives true.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(tx_enqueue(static_cast<uint8_t>(0x40 + i)), i == 10) << i;
  EXPECT_EQ(tx_pending(), 11);
  EXPECT_EQ(tx_busy, 0);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(TxRing.storage[i], 0x40 + i);
}

TEST_F(Rings, FullTxRingDropsTheOfferedByteAndKeepsTheUnsentOnes) {
  // Head one place behind tail is the full state: 99 - 100 wraps to 8191 held in 8192 places. One
  // place stays free, because equal positions mean empty.
  TxRing.tail = 100;
  TxRing.head = 99;
  TxRing.storage[100] = 0xEE;
  ASSERT_EQ(tx_pending(), 8191);

  // True means backlog here, not that the byte was stored.
  EXPECT_TRUE(tx_enqueue(0x42));

  EXPECT_EQ(tx_pending(), 8191);
  EXPECT_EQ(TxRing.head, 99);
  EXPECT_EQ(TxRing.tail, 100);
  EXPECT_EQ(TxRing.storage[100], 0xEE);
}

TEST_F(Rings, SerialPutWithoutBacklogWritesTheOldestHeldByteAtOnce) {
  serial_open();
  queue({1, 2, 3});
  interrupts_disable();  // freeze the interrupt routine to see the kick alone

  EXPECT_EQ(serial_put(0x104), -1);  // only the low 8 bits are the byte

  EXPECT_EQ(tx_busy, 1);
  // One place taken: the kick handed over the oldest byte, 1, and not the 4 just offered.
  EXPECT_EQ(TxRing.tail, 1);
  interrupts_enable();
  ASSERT_TRUE(run_until([&] { return peer_.received().size() == 4; }));
  EXPECT_EQ(peer_.received_values(), (std::vector<uint8_t>{1, 2, 3, 4}));
  run_bytes(2);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(tx_pending(), 0);
}

TEST_F(Rings, SerialPutWithBacklogQueuesButLeavesTheTransmitterIdle) {
  serial_open();
  // Ten held bytes plus 'x' make eleven, which counts as backlog, so serial_put returns 0 and does
  // not kick. With no byte in flight no interrupt drains the ring either, and it waits for a kick.
  queue(sequence(10));

  EXPECT_EQ(serial_put('x'), 0);

  EXPECT_EQ(tx_pending(), 11);
  EXPECT_EQ(TxRing.storage[10], 'x');
  run_bytes(20);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(tx_pending(), 11);
  EXPECT_TRUE(peer_.received().empty());
}

// Each row has one condition that is enough to stop tx_kick: a busy transmitter, a received XOFF
// or an empty ring. The first two rows hold three bytes, so an empty ring cannot be the cause
// there.
struct KickCase {
  const char *name;
  uint8_t busy;
  uint8_t xoff;
  int held;
};

class TxKickNoOp : public SerialTest, public ::testing::WithParamInterface<KickCase> {};

TEST_P(TxKickNoOp, ChangesNothing) {
  const KickCase &c = GetParam();
  serial_open();
  queue(sequence(c.held));
  // In the busy row the flag is set by hand with no byte in the UART, so no transmit interrupt
  // comes along to drain the ring.
  tx_busy = c.busy;
  xoff_received = c.xoff;

  tx_kick();

  EXPECT_EQ(tx_busy, c.busy);
  EXPECT_EQ(TxRing.tail, 0);
  EXPECT_EQ(tx_pending(), c.held);
  run_bytes(5);
  EXPECT_TRUE(peer_.received().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TxKickNoOp,
                         ::testing::Values(KickCase{"busy", 1, 0, 3}, KickCase{"xoff", 0, 1, 3},
                                           KickCase{"empty", 0, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rings, PositionsWrapFromTheLastPlaceInBothRings) {
  // Four bytes from SIZE - 2 land in places SIZE - 2, SIZE - 1, 0 and 1, which leaves the position
  // at 2. The positions are set before serial_open, so the test also relies on opening the port
  // not resetting them.
  TxRing.head = TX_RING_SIZE - 2;
  TxRing.tail = TX_RING_SIZE - 2;
  RxRing.head = RX_RING_SIZE - 2;
  RxRing.tail = RX_RING_SIZE - 2;
  const std::vector<uint8_t> out = sequence(4, 0x30), in = sequence(4, 0x80);
  serial_open();

  for (uint8_t b : out) serial_put(b);
  peer_.send(in, kRateAtDivisor2, machine().now());
  ASSERT_TRUE(run_until([&] { return peer_.received().size() == 4 && !peer_.sending(); }));
  run_bytes(2);

  EXPECT_EQ(peer_.received_values(), out);
  EXPECT_EQ(TxRing.head, 2);
  EXPECT_EQ(TxRing.tail, 2);
  EXPECT_EQ(RxRing.head, 2);
  EXPECT_EQ(drain_rx(), in);
  EXPECT_EQ(RxRing.tail, 2);
}

// Only bit 0 of the flag counts: 2 behaves like 0, and 3 like 1. While honouring, the last flow
// byte sent is an XOFF, so xoff_received ends at 1.
struct FlowCase {
  const char *name;
  uint8_t honour;
  std::vector<uint8_t> stored;
  uint8_t xoff_after;
};

class FlowControlBytes : public SerialTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowControlBytes, AreConsumedOnlyWhileHonouring) {
  const FlowCase &c = GetParam();
  RunFlags.honour_xon_xoff = c.honour;
  serial_open();

  peer_.send({'a', XOFF, 'b', XON, 'c', XOFF}, kRateAtDivisor2, machine().now());
  ASSERT_TRUE(run_until([&] { return !peer_.sending(); }));
  run_bytes(2);

  EXPECT_EQ(drain_rx(), c.stored);
  EXPECT_EQ(xoff_received, c.xoff_after);
}

INSTANTIATE_TEST_SUITE_P(
    Honouring, FlowControlBytes,
    ::testing::Values(FlowCase{"off", 0, {'a', XOFF, 'b', XON, 'c', XOFF}, 0},
                      FlowCase{"bit0_clear", 2, {'a', XOFF, 'b', XON, 'c', XOFF}, 0},
                      FlowCase{"on", 1, {'a', 'b', 'c'}, 1},
                      FlowCase{"on_other_bits_set", 3, {'a', 'b', 'c'}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rings, XoffStopsTheRingUntilAKickAfterXon) {
  RunFlags.honour_xon_xoff = 1;
  const std::vector<uint8_t> out = sequence(40);
  serial_open();
  queue(out);
  tx_kick();
  // The XOFF starts four byte times in, so it arrives with most of the 40 bytes still in the ring.
  peer_.send({XOFF}, kRateAtDivisor2, machine().now() + 4 * line::byte_time(kRateAtDivisor2));

  ASSERT_TRUE(run_until([] { return xoff_received == 1; }));
  const size_t on_line_at_xoff = peer_.received().size();
  const uint16_t taken = TxRing.tail;
  ASSERT_LT(taken, out.size());
  run_bytes(10);

  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(TxRing.tail, taken);  // nothing more taken from the ring
  EXPECT_EQ(peer_.received().size(), taken);  // what was handed to the UART went out
  // One byte in the shift register and one in the holding register can still leave after the XOFF.
  EXPECT_LE(peer_.received().size() - on_line_at_xoff, 2u);

  // XON only clears the flag. The transmitter went idle during the stop, so sending resumes with
  // the explicit kick below.
  peer_.send({XON}, kRateAtDivisor2, machine().now());
  ASSERT_TRUE(run_until([] { return xoff_received == 0; }));
  run_bytes(10);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(TxRing.tail, taken);
  EXPECT_EQ(peer_.received().size(), taken);

  tx_kick();
  ASSERT_TRUE(run_until([&] { return peer_.received().size() == out.size(); }));
  EXPECT_EQ(peer_.received_values(), out);
}

TEST_F(Rings, XoffArrivingInsideAKickLetsOnlyThatKicksByteOut) {
  RunFlags.honour_xon_xoff = 1;
  serial_open();
  queue(sequence(5));
  interrupts_disable();  // the XOFF lands after tx_kick has tested xoff_received
  peer_.send({XOFF}, kRateAtDivisor2, machine().now());
  // Long enough for the XOFF to arrive, but with interrupts off it waits in the UART and
  // xoff_received is still 0 when the kick tests it.
  machine().run_for(2 * line::byte_time(kRateAtDivisor2));

  tx_kick();
  interrupts_enable();
  run_bytes(10);

  EXPECT_EQ(xoff_received, 1);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(peer_.received_values(), sequence(1));
  EXPECT_EQ(tx_pending(), 4);
}

TEST_F(Rings, IsrEntryWithNothingPendingOnlyEndsTheInterrupt) {
  serial_open();
  queue({7, 8});  // held but not kicked: an entry must not send them
  // Lets any interrupt raised by opening the port be served first, so that the direct entry below
  // finds none pending.
  run_bytes(2);
  interrupts_disable();
  const uint64_t eois = machine().eoi_count();

  serial_isr();

  EXPECT_EQ(machine().eoi_count(), eois + 1);
  EXPECT_EQ(TxRing.tail, 0);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(RxRing.head, 0);
  interrupts_enable();
  run_bytes(4);
  EXPECT_TRUE(peer_.received().empty());
}

TEST_F(Rings, OneEntryServesAReceivedByteAndAnEmptyThrThenOneEoi) {
  serial_open();
  queue({0x21});
  interrupts_disable();
  tx_kick();
  peer_.send({0x77}, kRateAtDivisor2, machine().now());
  machine().run_for(3 * line::byte_time(kRateAtDivisor2));  // both events now pending
  const uint64_t eois = machine().eoi_count();

  // Both causes must be served in one entry: the 8259 is edge-triggered, and a cause left pending
  // would hold the request line up without a new edge.
  serial_isr();

  EXPECT_EQ(machine().eoi_count(), eois + 1);
  EXPECT_EQ(tx_busy, 0);  // the THR-empty found the ring empty
  EXPECT_EQ(drain_rx(), std::vector<uint8_t>{0x77});
  interrupts_enable();
}

class FullRxRing : public SerialTest, public ::testing::WithParamInterface<int> {};

TEST_P(FullRxRing, KeepsTheFirst2047InOrderAndDropsTheRest) {
  const std::vector<uint8_t> in = sequence(GetParam(), 5);
  serial_open();

  peer_.send(in, kRateAtDivisor2, machine().now());
  ASSERT_TRUE(run_until([&] { return !peer_.sending(); }));
  run_bytes(2);

  EXPECT_EQ(drain_rx(), std::vector<uint8_t>(in.begin(), in.begin() + 2047));
  uint8_t place = 0xA5;
  EXPECT_EQ(serial_get(&place), 0);
  EXPECT_EQ(place, 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Counts, FullRxRing, ::testing::Values(2047, 2048, 2050),
                         [](const auto &info) { return "sent" + std::to_string(info.param); });

}  // namespace
}  // namespace fwx_test
