// The keyboard controller, the BIOS keyboard handler and key buffer, and
// break requests.
#include <gtest/gtest.h>

#include <string>

#include "tests/pc/pc_test_support.h"

namespace fwx_test {
namespace {

class KeyboardTest : public MachineTest {
 protected:
  // The handler's counter and result are static, because on_break is passed as a plain function
  // and has no fixture object. They outlive a test, so each one starts by resetting them; a result
  // of 1 lets the program go on after a break.
  void SetUp() override {
    MachineTest::SetUp();
    break_calls = 0;
    break_result = 1;
  }
  static std::string drain_keys() {
    std::string keys;
    while (con_key_waiting()) keys += char(con_read_key());
    return keys;
  }
  static inline int break_calls;
  static inline int break_result;
  static int on_break() {
    ++break_calls;
    return break_result;
  }
};

// The buffer keeps only 15 keys and this text is longer, so it is drained after each character.
// The \x03 in it also raises a break, hence the handler, whose 1 lets the loop continue.
TEST_F(KeyboardTest, TypedCharactersReachTheKeyBuffer) {
  const std::string typed = "azAZ09!@ -=[]\\;',./?\r\x1b\x08\t\x03\x1a";
  break_handler(on_break);
  std::string got;
  for (char c : typed) {
    machine().type_key(uint8_t(c));
    got += drain_keys();
  }
  EXPECT_EQ(got, typed);
}

// Of the keys 'a' to 't' the first 15, up to 'o', stay; those typed into a full buffer are
// dropped.
TEST_F(KeyboardTest, KeyBufferKeepsFifteenKeys) {
  for (int i = 0; i < 20; ++i) machine().type_key('a' + i);
  EXPECT_EQ(drain_keys(), "abcdefghijklmno");
}

// Bit 0 of port 0x64 says that a code waits at port 0x60. 0x1E is the make code of the A key and
// 0x9E the same with bit 7 set, its break code, which moves up only once the first has been read.
TEST_F(KeyboardTest, ControllerHoldsOneCodeAtATime) {
  hook(0x09).send_eoi = false;  // a routine that reads nothing
  machine().type_key('a');      // make and break
  wait_pass();
  EXPECT_EQ(port_in(0x64) & 0x01, 0x01);
  EXPECT_EQ(port_in(0x60), 0x1E);
  EXPECT_EQ(port_in(0x64) & 0x01, 0x01) << "the break code follows the read";
  EXPECT_EQ(port_in(0x60), 0x9E);
  EXPECT_EQ(port_in(0x64) & 0x01, 0x00);
}

TEST_F(KeyboardTest, CtrlCBuffersThreeAndRaisesABreak) {
  break_handler(on_break);
  machine().type_key(3);
  wait_pass();
  EXPECT_EQ(break_calls, 1);
  EXPECT_FALSE(machine().break_requested());
  EXPECT_EQ(drain_keys(), "\x03");
}

TEST_F(KeyboardTest, CtrlBreakEmptiesTheBufferAndRaisesABreak) {
  break_handler(on_break);
  machine().type_key('x');
  machine().type_ctrl_break();
  wait_pass();
  EXPECT_EQ(break_calls, 1);
  EXPECT_EQ(drain_keys(), "");
}

// The BIOS keyboard handler, called by hand, takes Ctrl and then C.
void feed_ctrl_c() {
  // Each call of the handler takes one scan code, so two calls are needed: Ctrl going down, then
  // C. Calling it directly works while IF is clear, when the keyboard interrupt itself could not
  // be delivered.
  pc::Machine &m = pc::Machine::current();
  m.type_key(3);
  far_interrupt_call(m.bios_handler_address(0x09));
  far_interrupt_call(m.bios_handler_address(0x09));
}

// A break is only noted while IF is clear, and the handler runs from a later platform call made
// with interrupts enabled. The port reads offer such a call: the first, with IF clear, changes
// nothing, and the last one, after the routine has returned, brings the count to 2.
TEST_F(KeyboardTest, BreakWaitsForTheMainLineWithInterruptsEnabled) {
  break_handler(on_break);
  interrupts_disable();
  feed_ctrl_c();
  port_in(0x64);
  EXPECT_TRUE(machine().break_requested());
  EXPECT_EQ(break_calls, 0);
  interrupts_enable();
  EXPECT_EQ(break_calls, 1);

  // Static because RecordingRoutine::body is a plain function pointer, so the lambda cannot
  // capture a local.
  static int calls_seen_inside;
  RecordingRoutine &routine = hook(0x60);
  routine.send_eoi = false;
  routine.body = [] {
    feed_ctrl_c();
    port_in(0x64);
    calls_seen_inside = break_calls;
  };
  far_interrupt_call(vector_read(0x60));
  EXPECT_EQ(calls_seen_inside, 1) << "not inside an interrupt routine";
  port_in(0x64);
  EXPECT_EQ(break_calls, 2);
}

TEST_F(KeyboardTest, ZeroFromTheBreakHandlerEndsTheProcessWithOne) {
  break_result = 0;
  break_handler(on_break);
  machine().type_ctrl_break();
  // The handler's 0 leads to process_exit, which throws in these tests, so the exit surfaces as an
  // exception out of wait_pass.
  try {
    wait_pass();
    FAIL() << "the process went on";
  } catch (const ProcessExit &exit) {
    EXPECT_EQ(exit.code, 1);
  }
}

TEST_F(KeyboardTest, RoutineOnVector9SwallowsEverything) {
  break_handler(on_break);
  vector_write(0x09, routine_address(ROUTINE_KEYBOARD));
  for (char c : std::string("y\x03")) machine().type_key(uint8_t(c));
  machine().type_ctrl_break();
  machine().run_for(line::kPicosPerSecond / 10);
  EXPECT_EQ(port_in(0x64) & 0x01, 0x00) << "every code taken";
  EXPECT_EQ(break_calls, 0);
  vector_write(0x09, machine().bios_handler_address(0x09));
  // Had any code been left in the controller, the restored BIOS handler would now turn it into a
  // key or a break.
  machine().run_for(line::kPicosPerSecond / 10);
  EXPECT_EQ(drain_keys(), "");
  EXPECT_EQ(break_calls, 0);
}

TEST_F(KeyboardTest, KeyReadAnswersNOnceInputHasEnded) {
  machine().end_of_key_input();
  EXPECT_EQ(con_read_key(), 'N');
}

// kNever tells the hook that no coming event limits its wait. A call that brings no key makes the
// read ask again, so the key typed on the second call ends it.
TEST_F(KeyboardTest, KeyReadAsksTheIdleHookWhenNothingElseCanBringAKey) {
  int calls = 0;
  machine().set_idle_hook([&](line::Picos max_wait) {
    EXPECT_EQ(max_wait, line::kNever);
    if (++calls == 2) machine().type_key('y');
  });
  EXPECT_EQ(con_read_key(), 'y');
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace fwx_test
