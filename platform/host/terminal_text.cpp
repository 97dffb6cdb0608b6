/*
 * Makes text of unknown content printable on one line. Printable ASCII and the sequences
 * printable_sequence accepts are copied; every other byte becomes a visible escape. A backslash is
 * copied as it is, so an escape and the same characters typed literally look alike.
 */
#include "platform/host/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace host {

namespace {

// The length of the well-formed UTF-8 sequence of a character from U+00A0
// up at `at`, or 0 (a stray byte, an overlong form, a surrogate, beyond
// U+10FFFF, or a C1 control).
size_t printable_sequence(std::string_view text, size_t at) {
  // Past the end this reads as 0, which no continuation range admits, so a sequence cut short is
  // refused without reading beyond the text.
  const auto byte = [&](size_t i) { return at + i < text.size() ? uint8_t(text[at + i]) : uint8_t(0); };
  const auto continues = [&](size_t i, uint8_t low = 0x80, uint8_t high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  const uint8_t lead = byte(0);
  if (lead == 0xC2) return continues(1, 0xA0) ? 2 : 0;
  if (lead >= 0xC3 && lead <= 0xDF) return continues(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // Only the second byte's range varies: ED A0 80 would be the surrogate U+D800, so after ED it
    // stops at 9F.
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escaped[8];
  for (size_t at = 0; at < text.size();) {
    const uint8_t c = uint8_t(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++at;
      continue;
    }
    if (const size_t length = c >= 0x80 ? printable_sequence(text, at) : 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
    // One byte only, even after a refused lead: a trailing E2 82 comes out as \xE2\x82.
    ++at;
  }
  return out;
}

}  // namespace host
