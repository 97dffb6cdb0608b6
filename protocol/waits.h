// The two waits every phase of the download is built from.
#ifndef FWX_PROTOCOL_WAITS_H
#define FWX_PROTOCOL_WAITS_H

#include <stdint.h>

// Spins until the timer tick has lowered the counter to 0.
void wait_until_zero(volatile uint16_t &counter);

// Polls the receive ring until a byte comes or TimeoutTicks reaches 0; polls
// at least once, so a byte already waiting is taken even after the time is up.
bool get_byte_before_timeout(uint8_t *byte);

#endif
