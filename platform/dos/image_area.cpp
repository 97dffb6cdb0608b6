// The images lie after the program's segment, each block at its own
// paragraph: block B's bytes are at segment (image area + B), offset 0 on.
#include "platform/dos/segments.h"
#include "platform/platform.h"

// Set by the linker script: the program's segment size in paragraphs.
extern "C" char __image_area_paragraph[];

uint8_t image_byte(ImageRef block, uint16_t offset) {
  uint16_t segment = uint16_t(dos::code_segment() + uint16_t(uintptr_t(__image_area_paragraph)) + block);
  return dos::far_read_byte(segment, offset);
}
