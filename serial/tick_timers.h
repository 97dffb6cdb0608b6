// Countdowns lowered by the timer tick while the port is open, and the
// keyboard lock that brackets the download.
#ifndef FWX_SERIAL_TICK_TIMERS_H
#define FWX_SERIAL_TICK_TIMERS_H

#include <stdint.h>

#include "platform/platform.h"

extern volatile uint16_t TimeoutTicks;
extern volatile uint16_t SettleTicks;
extern volatile uint16_t IdleTicks;
// The longest a reply to one line of the configuration file may take.
extern volatile uint16_t ReplyLimitTicks;

extern FarAddress saved_keyboard_vector;

// Back to the values of program start, for a process that runs the core more than once.
void reset_tick_timers_state(void);

void keyboard_lock(void);
void keyboard_unlock(void);

#endif
