#include "images/images.h"

uint16_t CrcAccumulator = CrcInitialValue;

// Reflected CRC-16 (0x8408) a whole byte at a time: the same result as eight
// single-bit steps, without a 512-byte table.
void crc16_update(uint8_t byte) {
  uint8_t x = uint8_t(byte ^ uint8_t(CrcAccumulator));
  x = uint8_t(x ^ (x << 4));
  CrcAccumulator = uint16_t((CrcAccumulator >> 8) ^ (uint16_t(x) << 8) ^ (uint16_t(x) << 3) ^ (x >> 4));
}
