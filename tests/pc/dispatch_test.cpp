// Interrupt delivery, the vector table, and the timer tick's chain.
#include <gtest/gtest.h>

#include "tests/pc/pc_test_support.h"

namespace fwx_test {
namespace {

// Base port of COM2: the interrupt enable register is at +1 and the modem control register at +4.
constexpr uint16_t kCom2 = 0x2F8;

// COM2's THR-empty interrupt on demand: enable it while THR is empty.
void raise_com2() {
  // Clearing the enable bit first drops the request, so that setting it again makes a new rising
  // edge; the 8259 would not see a line that simply stayed high.
  port_out(kCom2 + 1, 0x00);
  port_out(kCom2 + 1, 0x02);
}

class DispatchTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // On a PC the UART's interrupt reaches the 8259 only while OUT2 is set. COM2 uses IRQ 3, which
    // is masked at power-on and arrives on vector 0x0B, that is 8 + 3.
    port_out(kCom2 + 4, 0x08);  // OUT2
    unmask(3);
  }
};

TEST_F(DispatchTest, BootVectorsLeadToTheBiosHandlers) {
  for (int n : {0x08, 0x09, 0x0B, 0x1C})
    EXPECT_EQ(machine().vector(uint8_t(n)), machine().bios_handler_address(uint8_t(n)));
  EXPECT_FALSE(machine().bios_handler_address(0x08) == machine().bios_handler_address(0x1C));
}

TEST_F(DispatchTest, VectorTableHoldsOffsetThenSegment) {
  vector_write(0x0B, {0x1234, 0xABCD});
  EXPECT_EQ(vector_read(0x0B), (FarAddress{0x1234, 0xABCD}));
  EXPECT_EQ(machine().vector(0x0B), (FarAddress{0x1234, 0xABCD}));
}

TEST_F(DispatchTest, RoutinesHaveAddressesOfTheirOwn) {
  FarAddress serial = routine_address(ROUTINE_SERIAL), tick = routine_address(ROUTINE_TICK),
             keyboard = routine_address(ROUTINE_KEYBOARD);
  EXPECT_FALSE(serial == tick);
  EXPECT_FALSE(tick == keyboard);
  EXPECT_FALSE(serial == machine().bios_handler_address(0x0B));
}

// The request stays latched while IF is clear and is delivered inside interrupts_enable, so the
// count is already 1 on the next line.
TEST_F(DispatchTest, InterruptWaitsForIfAndRunsWithIfClear) {
  RecordingRoutine &isr = hook(0x0B);
  interrupts_disable();
  raise_com2();
  wait_pass();
  EXPECT_EQ(isr.runs, 0);
  interrupts_enable();
  EXPECT_EQ(isr.runs, 1);
  EXPECT_FALSE(isr.interrupts_were_enabled);
  EXPECT_TRUE(interrupts_enabled()) << "iret restores IF";
}

// The first run sends no EOI, so IRQ 3 stays in service and the second request waits. send_eoi
// must be set before the manual EOI, because the waiting run happens inside that port write.
TEST_F(DispatchTest, InServiceIrqBlocksItselfUntilEoi) {
  RecordingRoutine &isr = hook(0x0B);
  isr.send_eoi = false;
  raise_com2();
  ASSERT_EQ(isr.runs, 1);
  raise_com2();
  EXPECT_EQ(isr.runs, 1) << "IRQ 3 still in service";
  isr.send_eoi = true;
  port_out(0x20, 0x20);
  EXPECT_EQ(isr.runs, 2);
}

TEST_F(DispatchTest, MaskedIrqIsNotDelivered) {
  RecordingRoutine &isr = hook(0x0B);
  port_out(0x21, port_in(0x21) | 0x08);
  raise_com2();
  EXPECT_EQ(isr.runs, 0);
  unmask(3);
  EXPECT_EQ(isr.runs, 1);
}

// 1193182 / 65536 is about 18.2 ticks a second, so ten seconds hold 182 whole ticks.
TEST_F(DispatchTest, TimerTicksAtTheBiosRate) {
  machine().run_for(10 * line::kPicosPerSecond);
  EXPECT_EQ(machine().timer_ticks(), 182u);  // 1193182 / 65536 Hz
  EXPECT_EQ(machine().bios_user_tick_calls(), 182u);
  EXPECT_EQ(machine().eoi_count(), 182u) << "the BIOS timer handler ends each tick";
}

// The BIOS timer handler calls vector 0x1C and sends the EOI itself, so the hooked routine must
// not send another. The first second gives 18 calls; once the BIOS address is back on the vector,
// the further ticks count there instead.
TEST_F(DispatchTest, TimerChainCallsWhateverSitsOnVector1C) {
  RecordingRoutine &user_tick = hook(0x1C);
  user_tick.send_eoi = false;
  machine().run_for(line::kPicosPerSecond);
  EXPECT_EQ(user_tick.runs, 18);
  EXPECT_EQ(machine().bios_user_tick_calls(), 0u);
  vector_write(0x1C, machine().bios_handler_address(0x1C));
  machine().run_for(line::kPicosPerSecond);
  EXPECT_EQ(user_tick.runs, 18);
  EXPECT_GE(machine().bios_user_tick_calls(), 18u);
}

// The 8259 holds a single request bit for each IRQ, so the 18 ticks of this second collapse into
// one.
TEST_F(DispatchTest, TicksMissedWhileInterruptsAreOffAreLost) {
  interrupts_disable();
  machine().run_for(line::kPicosPerSecond);
  EXPECT_EQ(machine().timer_ticks(), 0u);
  interrupts_enable();
  EXPECT_EQ(machine().timer_ticks(), 1u) << "ticks missed while IF was clear are lost, one is latched";
}

TEST_F(DispatchTest, FarInterruptCallRunsTheRoutineAndRestoresIf) {
  RecordingRoutine &target = hook(0x60);
  // No IRQ is in service during a direct call, so there is nothing for an EOI to end.
  target.send_eoi = false;
  far_interrupt_call(vector_read(0x60));
  EXPECT_EQ(target.runs, 1);
  EXPECT_FALSE(target.interrupts_were_enabled);
  EXPECT_TRUE(interrupts_enabled());
}

TEST_F(DispatchTest, CallOfAnAddressWithNoRoutineIsFatal) {
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test program, and
  // matches the text against what the child wrote to stderr.
  EXPECT_DEATH(far_interrupt_call(FarAddress{0, 0}), "0000:0000, where no routine is");
}

}  // namespace
}  // namespace fwx_test
