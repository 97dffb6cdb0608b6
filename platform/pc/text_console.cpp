/*
 * Keeps the text screen as an array of cells with a cursor and a current attribute, and tells the
 * observer, if one is set, when it changes. write() and teletype() share the control-character,
 * wrapping and scrolling steps, but write() reports once per string and teletype() once per
 * character. Every cursor move stays within the screen, so the cells are indexed without further
 * checks.
 */
#include "platform/pc/text_console.h"

#include <algorithm>
#include <iterator>

namespace pc {

constexpr uint8_t kBackground = 0x70;  // attribute bits 4-6; bit 7 is blink

TextConsole::TextConsole() {
  for (auto &row : cells_) std::fill(std::begin(row), std::end(row), Cell{' ', kNormalAttribute});
}

void TextConsole::set_attribute(uint8_t attribute) {
  attribute_ = attribute;
  changed();
}

void TextConsole::set_background(uint8_t colour) {
  // Only the low three bits of `colour` count, and blink is kept: on attribute 0x07, colours 1 and
  // 9 both give 0x17.
  attribute_ = uint8_t((attribute_ & ~kBackground) | ((colour << 4) & kBackground));
  changed();
}

void TextConsole::clear() {
  for (auto &row : cells_) std::fill(std::begin(row), std::end(row), Cell{' ', attribute_});
  column_ = row_ = 0;
  changed();
}

void TextConsole::go_to(int column, int row) {
  column_ = std::clamp(column, 0, kColumns - 1);
  row_ = std::clamp(row, 0, kRows - 1);
  changed();
}

void TextConsole::write(const char *text) {
  for (; *text; ++text) {
    uint8_t c = uint8_t(*text);
    if (move_for_control(c)) continue;
    cells_[row_][column_] = {c, attribute_};
    advance();
  }
  changed();
}

void TextConsole::show_cursor(bool visible) {
  cursor_visible_ = visible;
  changed();
}

void TextConsole::reset() {
  attribute_ = kNormalAttribute;
  changed();
}

void TextConsole::teletype(uint8_t c) {
  if (!move_for_control(c)) {
    cells_[row_][column_].character = c;
    advance();
  }
  if (observer_) observer_->tty_output(c);
}

// BEL counts as handled so that it takes no cell, and backspace stops at column 0 without erasing.
bool TextConsole::move_for_control(uint8_t c) {
  switch (c) {
    case '\r':
      column_ = 0;
      return true;
    case '\n':
      line_feed();
      return true;
    case '\b':
      if (column_ > 0) --column_;
      return true;
    case '\a':
      return true;
    default:
      return false;
  }
}

void TextConsole::advance() {
  // The wrap happens as soon as column 79 is filled, so a character in the bottom right corner
  // scrolls the screen at once.
  if (++column_ < kColumns) return;
  column_ = 0;
  line_feed();
}

void TextConsole::line_feed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  // Scrolling fills the new bottom line with the attribute under the cursor.
  uint8_t fill = cells_[row_][column_].attribute;
  // Moves rows 1 to 24 up by one; the cursor stays on the bottom row.
  std::copy(&cells_[1][0], &cells_[0][0] + kRows * kColumns, &cells_[0][0]);
  std::fill(std::begin(cells_[kRows - 1]), std::end(cells_[kRows - 1]), Cell{' ', fill});
}

void TextConsole::changed() {
  if (observer_) observer_->screen_changed();
}

}  // namespace pc
