// VECTORS: one line with the interrupt vectors the downloader hooks and the
// master 8259's mask, to compare before and after a run.
#include "platform/dos/program.h"
#include "platform/platform.h"

int program_main(int, const char *const *) {
  static const uint8_t Hooked[] = {0x08, 0x09, 0x0B, 0x1C};
  for (uint8_t vector : Hooked) {
    FarAddress entry = vector_read(vector);
    out_format("%02X=%04X:%04X ", unsigned(vector), unsigned(entry.segment), unsigned(entry.offset));
  }
  out_format("mask=%02X\n", unsigned(port_in(0x21)));
  return 0;
}
