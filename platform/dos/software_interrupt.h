// How this layer calls DOS and the BIOS: INT n with the general registers
// in and out. DS and ES already hold the program's segment. The exit in
// process.cpp issues its INT 21h itself, as it never returns.
#ifndef FWX_PLATFORM_DOS_SOFTWARE_INTERRUPT_H
#define FWX_PLATFORM_DOS_SOFTWARE_INTERRUPT_H

#include <stdint.h>

#include "platform/dos/segments.h"

namespace dos {

// A call names the registers it sets, the function first; the rest are 0.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t flags = 0;  // after the call

  bool carry() const { return flags & 0x0001; }
  bool zero() const { return flags & 0x0040; }
};

// AX from AH (the function) and AL; likewise BX, CX, DX from their halves.
inline uint16_t high_low(uint8_t high, uint8_t low) { return uint16_t(high << 8 | low); }

// The functions this layer calls, in AH.
enum VideoFunction : uint8_t {  // INT 10h, on page 0
  VIDEO_SET_CURSOR_SHAPE = 0x01,
  VIDEO_SET_CURSOR_POSITION = 0x02,
  VIDEO_GET_CURSOR_POSITION = 0x03,
  VIDEO_SCROLL_UP = 0x06,
  VIDEO_WRITE_CHARACTER = 0x09,  // with its attribute, at the cursor, which stays
};
enum KeyboardFunction : uint8_t {  // INT 16h
  KEYBOARD_READ_KEY = 0x00,        // waits for a key and takes it
  KEYBOARD_GET_STATUS = 0x01,      // ZF clear: a key is waiting
};
enum DosFunction : uint8_t {  // INT 21h; CF set: failed
  DOS_DIRECT_CONSOLE_IO = 0x06,
  DOS_SET_VECTOR = 0x25,
  DOS_BREAK_CHECKING = 0x33,
  DOS_OPEN = 0x3D,
  DOS_CLOSE = 0x3E,
  DOS_READ = 0x3F,
  DOS_WRITE = 0x40,
  DOS_IOCTL = 0x44,
  DOS_EXIT = 0x4C,
};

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
