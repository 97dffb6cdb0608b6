// The start-up check walks the whole modem code: two bytes at a time from a
// table pair, the block's segment in FS and the CRC in a register. The
// tables are built at compile time from the core's own crc16_step.
#include "images/crc16_step.h"
#include "platform/dos/segments.h"
#include "platform/platform.h"

namespace {

// After the accumulator c has taken a little-endian word, two zero bytes
// on, the result is after_low[c & 0xFF] ^ after_high[c >> 8].
struct PairTables {
  uint16_t after_low[256];
  uint16_t after_high[256];
  constexpr PairTables() : after_low(), after_high() {
    for (uint16_t i = 0; i < 256; ++i) {
      after_low[i] = crc16_step(crc16_step(i, 0), 0);
      after_high[i] = crc16_step(crc16_step(uint16_t(i << 8), 0), 0);
    }
  }
};

constexpr PairTables Tables;

}  // namespace

uint16_t image_crc16(ImageRef block, uint16_t length, uint16_t crc) {
  const uint16_t segment = image_base(block);
  // 32-bit counters and index with their upper halves 0, whatever address
  // size the assembler gives lodsw and loop.
  uint32_t offset = 0;
  uint32_t quads = length / 4;
  if (quads != 0) {
    uint32_t index = 0;
    uint16_t word;
    // Two words a pass: the loop instruction is one in thirteen.
    asm("movw   %[segment], %%fs\n"
        "1:\n\t"
        ".rept  2\n\t"
        "lodsw  %%fs:(%%si), %%ax\n\t"
        "xorw   %%dx, %%ax\n\t"
        "movb   %%al, %%bl\n\t"
        "movw   %c[low](,%%ebx,2), %%dx\n\t"
        "movb   %%ah, %%bl\n\t"
        "xorw   %c[high](,%%ebx,2), %%dx\n\t"
        ".endr\n\t"
        "loop   1b"
        : "+d"(crc), "+S"(offset), "+c"(quads), "+b"(index), "=&a"(word)
        : [segment] "r"(segment), [low] "i"(Tables.after_low), [high] "i"(Tables.after_high), "m"(Tables)
        : "memory");
  }
  for (uint16_t i = uint16_t(offset); i != length; ++i) crc = crc16_step(crc, dos::far_read_byte(segment, i));
  return crc;
}
