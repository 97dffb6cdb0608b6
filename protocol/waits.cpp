/*
 * Both waits poll and call wait_pass between polls; neither lowers its counter, so the timer tick
 * must be running.
 */
#include "protocol/waits.h"

#include "platform/platform.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"

void wait_until_zero(volatile uint16_t &counter) {
  while (counter != 0) wait_pass();
}

bool get_byte_before_timeout(uint8_t *byte) {
  for (;;) {
    if (serial_get(byte)) return true;
    if (TimeoutTicks == 0) return false;
    wait_pass();
  }
}
