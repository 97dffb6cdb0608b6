// The 8250 as the chip behaves, through the emulated bus, with a scripted
// peer on the line.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/uart8250.h"
#include "tests/pc/pc_test_support.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/scripted_peer.h"

namespace fwx_test {
namespace {

constexpr uint16_t kBase = 0x2F8;
// RBR and THR share offset 0: a read takes the received byte and a write hands over one to send.
// While bit 7 of LCR is set, offsets 0 and 1 reach the divisor latch instead, so RBR, THR and IER
// are out of reach.
enum : uint8_t { RBR = 0, THR = 0, IER = 1, IIR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6 };
enum : uint8_t { LSR_DR = 0x01, LSR_OE = 0x02, LSR_THRE = 0x20, LSR_TEMT = 0x40 };

class UartTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine().attach_line(&peer_);
  }
  // The machine was given a pointer to peer_, so it is detached before the fixture's members are
  // destroyed.
  void TearDown() override { machine().attach_line(nullptr); }

  static uint8_t in(uint8_t reg) { return port_in(kBase + reg); }
  static void out(uint8_t reg, uint8_t value) { port_out(kBase + reg, value); }
  // The rate is 115200 / divisor, so 12 gives 9600 and 6 gives 19200. LCR is saved and put back
  // because leaving bit 7 set would send later THR and IER accesses to the latch.
  static void set_divisor(uint8_t divisor) {
    uint8_t lcr = in(LCR);
    out(LCR, lcr | 0x80);
    out(0, divisor);
    out(1, 0);
    out(LCR, lcr);
  }
  // Takes fractions, so that a test can stop in the middle of a byte and look at the registers
  // there.
  void run_bytes(double bytes, uint32_t rate) {
    machine().run_for(line::Picos(bytes * double(line::byte_time(rate))));
  }

  pc::ScriptedPeer peer_;
};

// An IIR value of 0x01 means that nothing is pending. Once the read has acknowledged the source,
// the enable bit must go from 0 to 1 again to raise it; writing the same 1 once more does nothing.
TEST_F(UartTest, EnablingThrEmptyInterruptWithThrEmptyRaisesItAndIirReadClearsIt) {
  EXPECT_EQ(in(IIR), 0x01);
  out(IER, 0x02);
  EXPECT_EQ(in(IIR), 0x02);
  EXPECT_EQ(in(IIR), 0x01) << "reading IIR while THR empty is the source acknowledges it";
  out(IER, 0x02);
  EXPECT_EQ(in(IIR), 0x01) << "only turning the enable on raises it";
  out(IER, 0x00);
  out(IER, 0x02);
  EXPECT_EQ(in(IIR), 0x02);
}

TEST_F(UartTest, TransmitterHoldsOneByteWhileShiftingAnother) {
  out(IER, 0x02);
  in(IIR);
  out(THR, 'a');  // straight into the shift register: THR empty again at once
  EXPECT_EQ(in(IIR), 0x02);
  EXPECT_EQ(in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE);
  out(THR, 'b');  // held
  EXPECT_EQ(in(IIR), 0x01) << "writing THR clears the THR-empty interrupt";
  EXPECT_EQ(in(LSR) & (LSR_THRE | LSR_TEMT), 0);

  // The start is read after both writes, yet 'a' is expected exactly one byte time later, so the
  // port accesses must take no emulated time.
  const line::Picos start = machine().now(), byte = line::byte_time(9600);
  // At 1.5 byte times 'a' has arrived and 'b' is half shifted out, so THRE is set while TEMT is
  // still clear.
  run_bytes(1.5, 9600);
  ASSERT_EQ(peer_.received_values(), std::vector<uint8_t>{'a'});
  EXPECT_EQ(peer_.received()[0].at, start + byte);
  EXPECT_EQ(peer_.received()[0].bit_rate, 9600u) << "the power-on rate";
  EXPECT_EQ(in(IIR), 0x02) << "'b' moved into the shift register";
  EXPECT_EQ(in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE);

  run_bytes(1, 9600);
  ASSERT_EQ(peer_.received_values(), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(peer_.received()[1].at, start + 2 * byte);
  EXPECT_EQ(in(LSR) & (LSR_THRE | LSR_TEMT), LSR_THRE | LSR_TEMT);
}

// A line whose way out is full holds the stop bit back: THR stays full, so
// the program sees its stream held, and the byte goes when the line is ready.
TEST_F(UartTest, ALineThatCannotTakeAByteStallsTheTransmitter) {
  struct FullLine : pc::ScriptedPeer {
    // Before ready_at the byte is put off until then; from ready_at on the line takes bytes
    // without delay.
    line::Picos ready_for_byte(line::Picos now) override { return std::max(now, ready_at); }
    line::Picos ready_at = 0;
  };
  FullLine line;
  machine().attach_line(&line);
  const line::Picos start = machine().now(), byte = line::byte_time(9600);
  line.ready_at = start + 5 * byte;
  out(THR, 'a');
  out(THR, 'b');
  run_bytes(4, 9600);
  EXPECT_TRUE(line.received().empty());
  EXPECT_EQ(in(LSR) & (LSR_THRE | LSR_TEMT), 0) << "'b' still waits in THR";

  // The clock now stands at 4 + 2.5 = 6.5 byte times, past the arrivals expected at 5 and 6.
  run_bytes(2.5, 9600);
  ASSERT_EQ(line.received_values(), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(line.received()[0].at, start + 5 * byte);
  EXPECT_EQ(line.received()[1].at, start + 6 * byte);
  // The line is local to this test, so the fixture's peer goes back on before it is destroyed.
  machine().attach_line(&peer_);
}

TEST_F(UartTest, DivisorLatchSetsTheRateAndHidesRbrThrAndIer) {
  out(IER, 0x01);
  // 0x83 is bit 7, which opens the latch, plus the 8-bit word setting 0x03 that is restored below.
  out(LCR, 0x83);
  out(0, 6);
  out(1, 0);
  EXPECT_EQ(in(0), 6);
  EXPECT_EQ(in(1), 0);
  out(LCR, 0x03);
  EXPECT_EQ(in(IER), 0x01) << "DLM write did not reach IER";
  EXPECT_TRUE(peer_.received().empty()) << "DLL write did not reach THR";
  ASSERT_FALSE(peer_.line_states().empty());
  EXPECT_EQ(peer_.line_bit_rate(), 19200u);

  out(THR, 0x55);
  run_bytes(1, 19200);
  ASSERT_EQ(peer_.received().size(), 1u);
  EXPECT_EQ(peer_.received()[0].bit_rate, 19200u);
  // No start time is added here, so the check needs the clock to read 0 when THR is written.
  EXPECT_EQ(peer_.received()[0].at, line::byte_time(19200));
}

TEST_F(UartTest, RegistersCanBeInspectedWithoutSideEffects) {
  out(IER, 0x03);
  out(2, 0xC1);  // FCR: asks for FIFOs, which an 8250 does not have
  set_divisor(2);
  out(MCR, 0x0B);
  // The values come in the order IER, FCR, LCR, MCR, divisor. The IIR read that follows must still
  // find THR empty pending, which it could not if the inspection had acknowledged it.
  EXPECT_EQ(machine().uart_registers(kBase), (pc::UartRegisters{0x03, 0xC1, 0x03, 0x0B, 2}));
  EXPECT_EQ(in(IIR), 0x02) << "THR empty still pending, and no FIFO bits in IIR";
}

// In MCR bit 0 is DTR, bit 1 is RTS and bit 3 is OUT2. So 0x0B raises all three, and 0x08 drops
// DTR and RTS but keeps OUT2.
TEST_F(UartTest, LineStateFollowsDtrAndRts) {
  out(MCR, 0x0B);
  ASSERT_EQ(peer_.line_states().size(), 1u);
  EXPECT_TRUE(peer_.line_states()[0].dtr);
  EXPECT_TRUE(peer_.line_states()[0].rts);
  out(MCR, 0x0B);
  EXPECT_EQ(peer_.line_states().size(), 1u) << "no change, no news";
  out(MCR, 0x08);
  ASSERT_EQ(peer_.line_states().size(), 2u);
  EXPECT_FALSE(peer_.line_states()[1].dtr);
}

TEST_F(UartTest, ReceivedDataOutranksThrEmpty) {
  out(IER, 0x03);  // THR empty now pending
  peer_.send({0x42}, 9600);
  run_bytes(1, 9600);
  EXPECT_EQ(in(IIR), 0x04);
  EXPECT_EQ(in(LSR) & LSR_DR, LSR_DR);
  // Reading RBR ends the received-data interrupt, which lets the lower-ranked THR-empty source
  // show in IIR.
  EXPECT_EQ(in(RBR), 0x42);
  EXPECT_EQ(in(IIR), 0x02) << "THR empty still pending behind it";
  EXPECT_EQ(in(IIR), 0x01);
  EXPECT_EQ(in(LSR) & LSR_DR, 0);
}

TEST_F(UartTest, UnreadByteIsOverrunByTheNext) {
  peer_.send({1, 2}, 9600);
  run_bytes(2, 9600);
  EXPECT_EQ(in(LSR) & (LSR_DR | LSR_OE), LSR_DR | LSR_OE);
  EXPECT_EQ(in(LSR) & LSR_OE, 0) << "reading LSR clears OE";
  EXPECT_EQ(in(RBR), 2) << "the old byte is lost";
}

struct RateCase {
  uint8_t divisor;
  uint32_t sent_at;
  bool garbled;
};

class UartRates : public UartTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(UartRates, ByteSentAtAnotherRateArrivesGarbled) {
  const RateCase &c = GetParam();
  set_divisor(c.divisor);
  peer_.send({0x51}, c.sent_at);
  // The wait uses the sender's rate, because the sender's bit length decides when the byte is
  // complete.
  run_bytes(1, c.sent_at);
  ASSERT_EQ(in(LSR) & LSR_DR, LSR_DR);
  EXPECT_EQ(in(RBR), c.garbled ? pc::garbled(0x51) : 0x51);
}

INSTANTIATE_TEST_SUITE_P(Cases, UartRates,
                         ::testing::Values(RateCase{12, 9600, false}, RateCase{12, 19200, true},
                                           RateCase{6, 9600, true}, RateCase{6, 19200, false},
                                           RateCase{1, 115200, false}, RateCase{2, 115200, true}),
                         [](const auto &info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, for example divisor12_sent_at_9600.
                           return "divisor" + std::to_string(info.param.divisor) + "_sent_at_" +
                                  std::to_string(info.param.sent_at);
                         });

// 0xB0 is DCD, DSR and CTS; the mask leaves out the ring indicator, 0x40.
TEST_F(UartTest, ModemStatusShowsAModemPresent) { EXPECT_EQ(in(MSR) & 0xB0, 0xB0); }

TEST_F(UartTest, Out2GatesTheIrqLine) {
  // IRQ 3 arrives at vector 8 + 3 = 0x0B.
  RecordingRoutine &isr = hook(0x0B);
  unmask(3);
  out(MCR, 0x03);
  out(IER, 0x02);  // THR empty pending, but OUT2 is off
  EXPECT_EQ(isr.runs, 0);
  out(MCR, 0x0B);
  EXPECT_EQ(isr.runs, 1) << "the pending interrupt reaches the 8259 once OUT2 is on";
  EXPECT_FALSE(isr.interrupts_were_enabled);
}

TEST_F(UartTest, LoopbackPeerEchoesAtTheRateItCame) {
  pc::LoopbackPeer loopback;
  machine().attach_line(&loopback);
  set_divisor(6);
  out(THR, 'x');
  // The byte leaves at 1.0 byte times and its echo needs one more, so nothing is there at 1.9 and
  // the echo is complete at 2.1.
  run_bytes(1.9, 19200);
  EXPECT_EQ(in(LSR) & LSR_DR, 0) << "the echo starts when the byte has gone";
  run_bytes(0.2, 19200);
  EXPECT_EQ(in(LSR) & LSR_DR, LSR_DR);
  EXPECT_EQ(in(RBR), 'x');
}

}  // namespace
}  // namespace fwx_test
