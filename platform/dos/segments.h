// Far memory: everything outside the program's own 64 KB segment is reached
// through FS, since the compiled code assumes DS = ES = SS.
#ifndef FWX_PLATFORM_DOS_SEGMENTS_H
#define FWX_PLATFORM_DOS_SEGMENTS_H

#include <stdint.h>

namespace dos {

// Where DOS put the file's load module, right after the PSP: FWX.EXE's
// image area opens it. Set first thing at start.
extern uint16_t load_segment;

// A near pointer is an offset in the program's segment.
inline uint16_t offset_of(const void *p) { return uint16_t(uintptr_t(p)); }

inline uint16_t code_segment(void) {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The offset goes in a 32-bit register whose upper half is 0: real mode
// faults on any effective address above 0xFFFF.
inline uint8_t far_read_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t(offset))
               : "memory");
  return value;
}

inline uint32_t far_read_dword(uint16_t segment, uint16_t offset) {
  uint32_t value;
  asm volatile("movw %1, %%fs\n\tmovl %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t(offset))
               : "memory");
  return value;
}

// One 32-bit store, so an interrupt never sees half of it.
inline void far_write_dword(uint16_t segment, uint16_t offset, uint32_t value) {
  asm volatile("movw %0, %%fs\n\tmovl %1, %%fs:(%2)"
               :
               : "r"(segment), "r"(value), "r"(uint32_t(offset))
               : "memory");
}

}  // namespace dos

#endif
