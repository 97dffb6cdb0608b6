// Code page 437, the PC's character set, as the Unicode characters a
// terminal shows for its glyphs.
#ifndef FWX_HOST_CP437_H
#define FWX_HOST_CP437_H

#include <cstdint>
#include <string_view>

namespace host {

// UTF-8 of the glyph; the control range shows its glyphs too (0x01 as ☺).
std::string_view cp437_glyph(uint8_t c);

}  // namespace host

#endif
