// Scan-code set 1 as the BIOS keyboard handler reads it, and the keys that
// type a given character.
#ifndef FWX_PC_SCAN_CODES_H
#define FWX_PC_SCAN_CODES_H

#include <cstdint>

namespace pc {

enum : uint8_t {
  SCAN_CTRL = 0x1D,
  SCAN_LEFT_SHIFT = 0x2A,
  SCAN_RIGHT_SHIFT = 0x36,
  SCAN_SCROLL_LOCK = 0x46,  // Pause/Break with the E0 prefix
  SCAN_EXTENDED = 0xE0,
  SCAN_RELEASED = 0x80,
};

struct KeyStroke {
  uint8_t scan_code;
  bool shift;
  bool ctrl;
};

// The key (with Shift or Ctrl) that gives `ascii`; false when no key does.
bool stroke_for(uint8_t ascii, KeyStroke &stroke);

// The shift state and the translation of the BIOS's INT 9 handler.
class ScanCodeTranslator {
 public:
  struct Result {
    bool has_key = false;  // `ascii` goes into the key buffer
    uint8_t ascii = 0;
    bool break_request = false;
  };
  Result feed(uint8_t code);

 private:
  bool left_shift_ = false;
  bool right_shift_ = false;
  bool ctrl_ = false;
  bool extended_ = false;
};

}  // namespace pc

#endif
