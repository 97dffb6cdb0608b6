// The table-free byte update of CRC-16/MCRF4XX.
#include <gtest/gtest.h>

#include <string_view>

#include "images/images.h"

namespace {

uint16_t crc_of(std::string_view text) {
  uint16_t crc = CrcInitialValue;
  for (char c : text) crc = crc16_step(crc, uint8_t(c));
  return crc;
}

TEST(Crc16, KnownValues) {
  // With no bytes no step runs, so this pins the initial value itself.
  EXPECT_EQ(crc_of(""), 0xFFFF);
  EXPECT_EQ(crc_of("123456789"), 0x6F91);
}

// The reflected algorithm one bit at a time, as the check value defines it.
uint16_t bitwise_update(uint16_t accumulator, uint8_t byte) {
  accumulator ^= byte;
  for (int bit = 0; bit < 8; ++bit) {
    // The low bit goes out first: 0x0001 becomes 0x8408, 0x0002 just 0x0001.
    accumulator = (accumulator & 1) ? uint16_t((accumulator >> 1) ^ 0x8408) : uint16_t(accumulator >> 1);
  }
  return accumulator;
}

TEST(Crc16, ByteUpdateEqualsEightBitSteps) {
  int mismatches = 0;
  // The counters are wider than the values they cover: a uint16_t would wrap from 0xFFFF to 0 and
  // never end the loop.
  for (uint32_t accumulator = 0; accumulator <= 0xFFFF; ++accumulator) {
    for (uint32_t byte = 0; byte <= 0xFF; ++byte) {
      const uint16_t stepped = crc16_step(uint16_t(accumulator), uint8_t(byte));
      // The count goes up only on a mismatch, and past five it still rises without another
      // message, so the final check sees the full total.
      if (stepped != bitwise_update(uint16_t(accumulator), uint8_t(byte)) && ++mismatches <= 5) {
        ADD_FAILURE() << std::hex << "accumulator 0x" << accumulator << ", byte 0x" << byte;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
