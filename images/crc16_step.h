// One byte folded into a CRC-16/MCRF4XX accumulator (reflected polynomial
// 0x8408): the one definition of the CRC that every walk of the image in
// this program uses. The simulated modem computes its check with a table of
// its own, on purpose: an independent second reckoning, not a copy.
#ifndef FWX_IMAGES_CRC16_STEP_H
#define FWX_IMAGES_CRC16_STEP_H

#include <stdint.h>

// A whole byte at a time: the same result as eight single-bit steps,
// without a 512-byte table.
constexpr uint16_t crc16_step(uint16_t crc, uint8_t byte) {
  uint8_t x = uint8_t(byte ^ uint8_t(crc));
  x = uint8_t(x ^ (x << 4));
  return uint16_t((crc >> 8) ^ (uint16_t(x) << 8) ^ (uint16_t(x) << 3) ^ (x >> 4));
}

#endif
