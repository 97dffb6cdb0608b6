// The one way this layer calls DOS and the BIOS: INT n with the general
// registers in and out. DS and ES already hold the program's segment.
#ifndef FWX_PLATFORM_DOS_SOFTWARE_INTERRUPT_H
#define FWX_PLATFORM_DOS_SOFTWARE_INTERRUPT_H

#include <stdint.h>

#include "platform/dos/segments.h"

namespace dos {

struct Registers {
  uint16_t ax, bx, cx, dx;
  uint16_t flags;  // after the call

  bool carry() const { return flags & 0x0001; }
  bool zero() const { return flags & 0x0040; }
};

inline uint16_t high_low(uint8_t high, uint8_t low) { return uint16_t(high << 8 | low); }

// Some BIOSes lose BP, SI or DI in video calls, so all three are kept here.
template <uint8_t Vector>
inline void software_interrupt(Registers &r) {
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "int %[vector]\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebp\n\t"
      "pushfw\n\t"
      "popw %[flags]"
      : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), [flags] "=r"(r.flags)
      : [vector] "i"(Vector)
      : "memory", "cc");
}

inline void dos_call(Registers &r) { software_interrupt<0x21>(r); }
inline void video_call(Registers &r) { software_interrupt<0x10>(r); }
inline void keyboard_call(Registers &r) { software_interrupt<0x16>(r); }

}  // namespace dos

#endif
