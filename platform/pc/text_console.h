// The 80 x 25 colour text screen: characters and attributes, a cursor, and
// the two ways of writing: at the cursor in the current attribute, and BIOS
// teletype output.
#ifndef FWX_PC_TEXT_CONSOLE_H
#define FWX_PC_TEXT_CONSOLE_H

#include <cstdint>

namespace pc {

struct Cell {
  uint8_t character;  // code page 437
  uint8_t attribute;
};

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kNormalAttribute = 0x07;

// Told of every change of the console model, so a terminal can show it.
class ConsoleObserver {
 public:
  virtual ~ConsoleObserver() = default;
  // A character written as teletype output at the cursor (standard output on
  // the console, the echo, direct console output): CR, LF and BS act.
  virtual void tty_output(uint8_t c) = 0;
  // Anything else: positioned writes, clear, attribute, cursor shape.
  virtual void screen_changed() = 0;
};

class TextConsole {
 public:
  TextConsole();

  void set_observer(ConsoleObserver *observer) { observer_ = observer; }

  void set_attribute(uint8_t attribute);
  void set_background(uint8_t colour);
  void clear();
  void go_to(int column, int row);  // 0-based, held to the screen
  void write(const char *text);     // current attribute; CR, LF and BS move the cursor
  void show_cursor(bool visible);
  void reset();
  // Keeps the attribute already in the cell, as the BIOS does.
  void teletype(uint8_t c);

  Cell cell(int column, int row) const { return cells_[row][column]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }
  uint8_t attribute() const { return attribute_; }

 private:
  // Returns true when the character was a cursor movement.
  bool move_for_control(uint8_t c);
  void advance();
  void line_feed();
  void changed();

  Cell cells_[kRows][kColumns];
  int column_ = 0;
  int row_ = 0;
  uint8_t attribute_ = kNormalAttribute;
  bool cursor_visible_ = true;
  ConsoleObserver *observer_ = nullptr;
};

}  // namespace pc

#endif
