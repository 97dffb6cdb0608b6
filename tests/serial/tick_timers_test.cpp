#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "serial/uart.h"
#include "tests/support/serial_fixture.h"

namespace fwx_test {
namespace {

class TickTimers : public SerialTest {
 protected:
  // Runs until `count` more timer ticks have happened.
  void run_ticks(uint64_t count) {
    // An absolute target, so ticks that passed before the call do not count. A failed ASSERT in
    // this helper ends the helper only, not the calling test.
    const uint64_t target = machine().timer_ticks() + count;
    ASSERT_TRUE(run_until([&] { return machine().timer_ticks() >= target; }, 10 * line::kPicosPerSecond));
  }
};

struct Arming {
  volatile uint16_t *counter;
  int at_tick;
  uint16_t value;
};

TEST_F(TickTimers, EachCounterArmedWithNReadsZeroNTicksLaterAndStaysThere) {
  const Arming armings[] = {
      {&TimeoutTicks, 0, 6}, {&SettleTicks, 2, 2}, {&IdleTicks, 3, 7}, {&ReplyLimitTicks, 1, 9}};
  serial_open();

  for (int tick = 0; tick <= 14; ++tick) {
    if (tick > 0) run_ticks(1);
    for (const Arming &a : armings)
      if (a.at_tick == tick) *a.counter = a.value;
    for (const Arming &a : armings) {
      const int expected = tick < a.at_tick ? 0 : std::max(0, a.value - (tick - a.at_tick));
      EXPECT_EQ(*a.counter, expected) << "tick " << tick << ", armed at " << a.at_tick;
    }
  }
}

// Stands in for the interrupt 1Ch handler found before serial_open.
int previous_handler_calls;
// Sampled inside the handler, since a read after the tick could not tell whether the decrement
// came before or after the call.
uint16_t timeout_seen_by_previous_handler;
void previous_tick_handler() {
  ++previous_handler_calls;
  timeout_seen_by_previous_handler = TimeoutTicks;
}

TEST_F(TickTimers, PreviousTickHandlerRunsOnEveryTickAfterTheDecrements) {
  previous_handler_calls = 0;
  // Must be in place before serial_open, which keeps the handler it finds and chains to it.
  vector_write(0x1C, machine().host_routine(previous_tick_handler));
  serial_open();
  TimeoutTicks = 100;

  for (int tick = 1; tick <= 5; ++tick) {
    run_ticks(1);
    EXPECT_EQ(previous_handler_calls, tick);
    EXPECT_EQ(timeout_seen_by_previous_handler, 100 - tick);
  }
}

TEST_F(TickTimers, CountersStandStillOnceThePortIsClosed) {
  serial_open();
  serial_close();
  // Armed after closing, so any tick routine still hooked would show as a lower value.
  TimeoutTicks = 5;
  IdleTicks = 1;

  run_ticks(3);

  EXPECT_EQ(TimeoutTicks, 5);
  EXPECT_EQ(IdleTicks, 1);
}

using KeyboardLock = SerialTest;

TEST_F(KeyboardLock, KeysTypedWhileLockedNeverArrive) {
  const FarAddress bios = machine().vector(9);

  keyboard_lock();
  EXPECT_EQ(machine().vector(9), routine_address(ROUTINE_KEYBOARD));
  machine().type_key('a');
  machine().type_ctrl_break();
  machine().run_for(line::kPicosPerSecond / 10);
  EXPECT_FALSE(con_key_waiting());
  EXPECT_FALSE(machine().break_requested());

  keyboard_unlock();
  EXPECT_EQ(machine().vector(9), bios);
  // Waiting again after the unlock shows that the keys were discarded, not held back for later.
  machine().run_for(line::kPicosPerSecond / 10);
  EXPECT_FALSE(con_key_waiting());
  EXPECT_FALSE(machine().break_requested());

  machine().type_key('b');
  machine().run_for(line::kPicosPerSecond / 10);
  ASSERT_TRUE(con_key_waiting());
  EXPECT_EQ(con_read_key(), 'b');
  EXPECT_FALSE(con_key_waiting());
}

TEST_F(KeyboardLock, InterruptWithEmptyControllerStillEndsWithEoi) {
  interrupts_disable();
  const uint64_t eois = machine().eoi_count();

  // Called directly with no key typed: the EOI must not depend on finding a scan code.
  keyboard_isr();

  EXPECT_EQ(machine().eoi_count(), eois + 1);
  interrupts_enable();
}

class KeyboardLockInterruptState : public SerialTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KeyboardLockInterruptState, LockAndUnlockKeepIt) {
  interrupts_restore(GetParam());
  keyboard_lock();
  EXPECT_EQ(interrupts_enabled(), GetParam());
  keyboard_unlock();
  EXPECT_EQ(interrupts_enabled(), GetParam());
  // Leaves interrupts on after the disabled case too.
  interrupts_enable();
}

INSTANTIATE_TEST_SUITE_P(EnabledAndDisabled, KeyboardLockInterruptState, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "enabled" : "disabled"); });

}  // namespace
}  // namespace fwx_test
