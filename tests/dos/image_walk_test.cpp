// FWX.EXE's own image check loop, run in a 16-bit x86 emulator: two bytes a
// step from its table pair, four a pass, the rest one by one; it must give
// crc16_step's value for every length and starting value.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "images/crc16_step.h"
#include "tests/support/real_mode_program.h"

namespace {

using fwx_test::RealModeProgram;

const uint16_t AreaSegment = 0x3000;  // the image area, above the program's segment

uint16_t byte_by_byte(const std::vector<uint8_t> &bytes, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) crc = crc16_step(crc, bytes[i]);
  return crc;
}

TEST(DosImageWalk, GivesTheByteStepValueForEveryLength) {
  RealModeProgram program(FWX_DOS_ELF, FWX_DOS_BIN);
  std::vector<uint8_t> bytes(4099);
  uint32_t x = 0x12345678;
  for (uint8_t &b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 24);
  }
  program.write_linear(uint32_t(AreaSegment) << 4, bytes);
  program.poke<uint16_t>(program.address("dos::load_segment"), AreaSegment - 2);

  for (uint16_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 4096, 4097, 4098}) {
    for (uint16_t start : {0xFFFF, 0x0000, 0x1D0F}) {
      // Block 2: the walk must add the load segment.
      const uint32_t crc = program.call("image_crc16", {2, length, start});
      EXPECT_EQ(uint16_t(crc), byte_by_byte(bytes, length, start)) << "length " << length << " from " << start;
    }
  }
}

}  // namespace
