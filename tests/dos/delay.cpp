// DELAY TICKS: waits that many BIOS timer ticks (about 55 ms each), for a
// modem that is still restarting after the run before.
#include "platform/dos/program.h"
#include "platform/dos/segments.h"

int program_main(int argc, const char *const *argv) {
  enum : uint16_t { BIOS_DATA_SEGMENT = 0x0040, TICK_COUNT = 0x006C };
  uint32_t ticks = 0;
  for (const char *c = argc > 0 ? argv[0] : ""; *c >= '0' && *c <= '9'; ++c) ticks = ticks * 10 + uint32_t(*c - '0');
  const uint32_t start = dos::far_read_dword(BIOS_DATA_SEGMENT, TICK_COUNT);
  while (dos::far_read_dword(BIOS_DATA_SEGMENT, TICK_COUNT) - start < ticks) {
  }
  return 0;
}
