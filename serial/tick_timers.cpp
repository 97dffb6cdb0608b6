#include "serial/tick_timers.h"

#include "serial/ports.h"
#include "serial/uart.h"

volatile uint16_t TimeoutTicks;
volatile uint16_t SettleTicks;
volatile uint16_t IdleTicks;
volatile uint16_t ReplyLimitTicks;

FarAddress saved_keyboard_vector;

void reset_tick_timers_state(void) {
  TimeoutTicks = 0;
  SettleTicks = 0;
  IdleTicks = 0;
  ReplyLimitTicks = 0;
  saved_keyboard_vector = {};
}

namespace {

enum : uint8_t { KEYBOARD_VECTOR = 0x09, OUTPUT_BUFFER_FULL = 0x01 };
enum : uint16_t { KEYBOARD_DATA = 0x60, KEYBOARD_STATUS = 0x64 };

// One load and at most one store: the main line's arming store can land
// before or after, never inside, since this runs with interrupts disabled.
void count_down(volatile uint16_t &counter) {
  uint16_t value = counter;
  if (value != 0) counter = value - 1;
}

}  // namespace

void tick_isr(void) {
  count_down(TimeoutTicks);
  count_down(SettleTicks);
  count_down(IdleTicks);
  count_down(ReplyLimitTicks);
  far_interrupt_call(saved_tick_vector);
}

void keyboard_lock(void) {
  bool enabled = interrupts_enabled();
  interrupts_disable();
  saved_keyboard_vector = vector_read(KEYBOARD_VECTOR);
  vector_write(KEYBOARD_VECTOR, routine_address(ROUTINE_KEYBOARD));
  interrupts_restore(enabled);
}

void keyboard_unlock(void) {
  bool enabled = interrupts_enabled();
  interrupts_disable();
  vector_write(KEYBOARD_VECTOR, saved_keyboard_vector);
  interrupts_restore(enabled);
}

// Swallows the key; the BIOS handler is never chained, so not even
// Ctrl-Alt-Del reaches it.
void keyboard_isr(void) {
  if (port_in(KEYBOARD_STATUS) & OUTPUT_BUFFER_FULL) port_in(KEYBOARD_DATA);
  pic_end_of_interrupt();
}
