// KEYS TEXT...: puts the characters of its arguments into the BIOS key
// buffer, to be read later by the next program as typed keys.
#include "platform/dos/program.h"
#include "platform/dos/software_interrupt.h"

int program_main(int argc, const char *const *argv) {
  for (int i = 0; i < argc; ++i) {
    for (const char *c = argv[i]; *c != 0; ++c) {
      dos::Registers r{0x0500, 0, uint8_t(*c), 0, 0};  // no scan code: only the character is read
      dos::keyboard_call(r);
      if (uint8_t(r.ax) != 0) return 1;  // buffer full
    }
  }
  return 0;
}
