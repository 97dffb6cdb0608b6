/*
 * Translates between characters and scan codes in both directions from one table of a US keyboard.
 * stroke_for() searches the table for the key and modifier that type a character, while
 * ScanCodeTranslator::feed() takes keyboard bytes one at a time and gives the character or break
 * request they amount to. The translator carries the modifier state and the E0 prefix from one
 * call to the next, so it needs presses and releases in the order they happen. Both directions use
 * with_ctrl(), which keeps their Ctrl combinations in agreement.
 */
#include "platform/pc/scan_codes.h"

#include <cstddef>
#include <initializer_list>

namespace pc {

namespace {

struct KeyCharacters {
  uint8_t normal;
  uint8_t shifted;
};

// Indexed by make code; 0 where the key gives no character.
constexpr KeyCharacters kKeys[0x3A] = {
    {0, 0},       {27, 27},     {'1', '!'},   {'2', '@'},   {'3', '#'},   {'4', '$'},
    {'5', '%'},   {'6', '^'},   {'7', '&'},   {'8', '*'},   {'9', '('},   {'0', ')'},
    {'-', '_'},   {'=', '+'},   {8, 8},       {9, 9},       {'q', 'Q'},   {'w', 'W'},
    {'e', 'E'},   {'r', 'R'},   {'t', 'T'},   {'y', 'Y'},   {'u', 'U'},   {'i', 'I'},
    {'o', 'O'},   {'p', 'P'},   {'[', '{'},   {']', '}'},   {13, 13},     {0, 0},
    {'a', 'A'},   {'s', 'S'},   {'d', 'D'},   {'f', 'F'},   {'g', 'G'},   {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'},   {';', ':'},   {'\'', '"'},  {'`', '~'},
    {0, 0},       {'\\', '|'},  {'z', 'Z'},   {'x', 'X'},   {'c', 'C'},   {'v', 'V'},
    {'b', 'B'},   {'n', 'N'},   {'m', 'M'},   {',', '<'},   {'.', '>'},   {'/', '?'},
    {0, 0},       {'*', '*'},   {0, 0},       {' ', ' '},
};
// Codes 0 to 0x39, ending with the space bar; anything indexing kKeys must stay below this.
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

enum : uint8_t { SCAN_BACKSPACE = 0x0E, SCAN_ENTER = 0x1C, SCAN_SLASH = 0x35, SCAN_ALT = 0x38 };

// What Ctrl with the key gives, as the BIOS has it: letters 1 to 26 and a few more.
uint8_t with_ctrl(uint8_t scan_code) {
  uint8_t c = kKeys[scan_code].normal;
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 1);
  // Enter and Backspace are told by scan code, because their table entries are themselves control
  // characters.
  switch (scan_code) {
    case SCAN_ENTER: return 10;
    case SCAN_BACKSPACE: return 0x7F;
    default: break;
  }
  switch (c) {
    case '[': return 27;
    case '\\': return 28;
    case ']': return 29;
    case '-': return 31;
    default: return 0;
  }
}

}  // namespace

// Plain keys are tried first, then Shift, then Ctrl, so the simplest stroke wins: 13 gives Enter
// rather than Ctrl-M, and '*' gives keypad key 0x37 rather than Shift-8. Code 3 is found only in
// the Ctrl pass, as Ctrl with key 0x2E. On failure `stroke` is left untouched.
bool stroke_for(uint8_t ascii, KeyStroke &stroke) {
  // 0 marks an empty table entry and would otherwise match the first key without a character.
  if (ascii == 0) return false;
  for (bool shift : {false, true}) {
    for (size_t code = 1; code < kKeyCount; ++code) {
      if ((shift ? kKeys[code].shifted : kKeys[code].normal) == ascii) {
        stroke = {uint8_t(code), shift, false};
        return true;
      }
    }
  }
  for (size_t code = 1; code < kKeyCount; ++code) {
    if (with_ctrl(uint8_t(code)) == ascii) {
      stroke = {uint8_t(code), false, true};
      return true;
    }
  }
  return false;
}

ScanCodeTranslator::Result ScanCodeTranslator::feed(uint8_t code) {
  if (code == SCAN_EXTENDED) {
    extended_ = true;
    return {};
  }
  bool extended = extended_;
  // The prefix covers one byte only, so it is cleared before any of the returns below.
  extended_ = false;
  bool pressed = !(code & SCAN_RELEASED);
  uint8_t make = code & uint8_t(~SCAN_RELEASED);
  switch (make) {
    case SCAN_CTRL:
      ctrl_ = pressed;
      return {};
    case SCAN_LEFT_SHIFT:
      if (!extended) left_shift_ = pressed;  // E0 2A is a fake shift
      return {};
    case SCAN_RIGHT_SHIFT:
      if (!extended) right_shift_ = pressed;
      return {};
    case SCAN_ALT:
      return {};
    default:
      break;
  }
  if (!pressed) return {};
  // Must come before the range check, as 0x46 lies beyond the table. The break is reported without
  // a character.
  if (ctrl_ && make == SCAN_SCROLL_LOCK) return {false, 0, true};
  if (make >= kKeyCount) return {};
  // Of the grey keys only keypad Enter and keypad / give characters.
  if (extended && make != SCAN_ENTER && make != SCAN_SLASH) return {};
  uint8_t ascii;
  if (ctrl_) {
    ascii = with_ctrl(make);
  } else {
    ascii = (left_shift_ || right_shift_) ? kKeys[make].shifted : kKeys[make].normal;
  }
  if (ascii == 0) return {};
  // Ctrl-C is both a key and a break: after 1D, the byte 2E gives character 3 with break_request
  // set.
  return {true, ascii, ascii == 3};
}

}  // namespace pc
