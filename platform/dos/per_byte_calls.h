// The platform calls made for every image byte, inline on DOS: a call and
// its return cost more than the port access or the far read itself. The DOS
// build puts this ahead of every C++ source it compiles.
#ifndef FWX_PLATFORM_DOS_PER_BYTE_CALLS_H
#define FWX_PLATFORM_DOS_PER_BYTE_CALLS_H

#include <stdint.h>

#include "platform/dos/segments.h"
#include "platform/platform.h"

inline uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void port_out(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

// Block B's bytes are at segment (load segment + B), offset 0 on.
inline ImageBase image_base(ImageRef block) { return uint16_t(dos::load_segment + block); }

inline uint8_t image_read_byte(ImageBase base, uint16_t offset) { return dos::far_read_byte(base, offset); }

#endif
