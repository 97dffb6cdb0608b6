// The text console through the BIOS: video services (INT 10h) on page 0 and
// the keyboard buffer (INT 16h); one character through DOS direct output.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"

namespace {

enum : uint8_t { COLUMNS = 80, ROWS = 25, NORMAL_ATTRIBUTE = 0x07 };
enum : uint16_t { NORMAL_CURSOR = 0x0607, HIDDEN_CURSOR = 0x2000 };

uint8_t attribute = NORMAL_ATTRIBUTE;

struct Cursor {
  uint8_t column;  // 0-based
  uint8_t row;
};

Cursor read_cursor(void) {
  dos::Registers r{.ax = dos::high_low(dos::VIDEO_GET_CURSOR_POSITION, 0)};
  dos::video_call(r);
  return {uint8_t(r.dx), uint8_t(r.dx >> 8)};  // DH row, DL column
}

void set_cursor(Cursor at) {
  dos::Registers r{.ax = dos::high_low(dos::VIDEO_SET_CURSOR_POSITION, 0),
                   .dx = dos::high_low(at.row, at.column)};
  dos::video_call(r);
}

// Zero lines clears the whole screen. The window runs from CX (row 0,
// column 0) to DX; BH colours the lines that come in.
void scroll_up(uint8_t lines) {
  dos::Registers r{.ax = dos::high_low(dos::VIDEO_SCROLL_UP, lines),
                   .bx = dos::high_low(attribute, 0),
                   .dx = dos::high_low(ROWS - 1, COLUMNS - 1)};
  dos::video_call(r);
}

void write_at_cursor(char c) {
  dos::Registers r{.ax = dos::high_low(dos::VIDEO_WRITE_CHARACTER, uint8_t(c)),
                   .bx = attribute,
                   .cx = 1};
  dos::video_call(r);
}

}  // namespace

void con_set_attribute(uint8_t value) { attribute = value; }

void con_set_background(uint8_t colour) { attribute = uint8_t((attribute & 0x8F) | (colour & 0x07) << 4); }

void con_clear(void) {
  scroll_up(0);
  set_cursor({0, 0});
}

void con_goto(uint8_t column, uint8_t row) { set_cursor({uint8_t(column - 1), uint8_t(row - 1)}); }

void con_put(char c) {
  Cursor at = read_cursor();
  if (c == '\r') {
    at.column = 0;
  } else if (c == '\n') {
    ++at.row;
  } else {
    write_at_cursor(c);
    if (++at.column == COLUMNS) {
      at.column = 0;
      ++at.row;
    }
  }
  if (at.row == ROWS) {
    scroll_up(1);
    at.row = ROWS - 1;
  }
  set_cursor(at);
}

void con_write(const char *text) {
  while (*text != 0) con_put(*text++);
}

void con_show_cursor(bool visible) {
  dos::Registers r{.ax = dos::high_low(dos::VIDEO_SET_CURSOR_SHAPE, 0),
                   .cx = visible ? uint16_t(NORMAL_CURSOR) : uint16_t(HIDDEN_CURSOR)};
  dos::video_call(r);
}

void con_reset(void) { attribute = NORMAL_ATTRIBUTE; }

bool con_key_waiting(void) {
  dos::Registers r{.ax = dos::high_low(dos::KEYBOARD_GET_STATUS, 0)};
  dos::keyboard_call(r);
  return !r.zero();
}

uint8_t con_read_key(void) {
  dos::Registers r{.ax = dos::high_low(dos::KEYBOARD_READ_KEY, 0)};
  dos::keyboard_call(r);
  return uint8_t(r.ax);  // AL the character, AH the scan code
}

void con_direct(char c) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_DIRECT_CONSOLE_IO, 0), .dx = uint8_t(c)};
  dos::dos_call(r);
}
