#include "platform/host/terminal_renderer.h"

#include "platform/host/cp437.h"
#include "platform/host/process_exit.h"
#include "platform/host/terminal.h"

namespace host {

namespace {

// CGA colour numbers to ANSI ones: the two orders swap red and blue.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalRenderer::TerminalRenderer(const pc::Machine &machine, Writer write, bool adds_return)
    : machine_(machine),
      write_(std::move(write)),
      adds_return_(adds_return),
      resumes_seen_(terminal_resumes()) {
  remember_model();
}

// After a stop the shell has had the terminal: normal colours, the cursor
// shown, the screen written over. A mirror is drawn afresh.
void TerminalRenderer::catch_up_after_stop() {
  if (resumes_seen_ == terminal_resumes()) return;
  resumes_seen_ = terminal_resumes();
  colours_ = -1;
  cursor_shown_ = true;
  if (mirror_) enter_mirror();
  follow_cursor_shape();
}

// The SIGINT notice ends the teletype line it lands in (a progress bar,
// typically): that line again below it, whole, the cursor where it was.
void TerminalRenderer::catch_up_after_notice() {
  if (notice_seen_ || !interrupt_notice_written()) return;
  notice_seen_ = true;
  if (mirror_) return;
  const int row = machine_.cursor_row();
  int end = pc::kColumns;
  while (end > 0 && machine_.cell(end - 1, row).character == ' ') --end;
  use_normal_colours();
  pending_ += '\r';
  for (int column = 0; column < end; ++column) pending_ += cp437_glyph(machine_.cell(column, row).character);
  pending_ += "\x1b[" + std::to_string(column_ + 1) + "G";
  return_owed_ = false;
}

void TerminalRenderer::tty_output(uint8_t c) {
  catch_up_after_stop();
  catch_up_after_notice();
  if (mirror_) {
    draw_changes();
    flush();
    return;
  }
  write_teletype(c);
  remember_model();
  flush();
}

void TerminalRenderer::write_teletype(uint8_t c) {
  use_normal_colours();
  switch (c) {
    case '\r':
      if (column_ > 0) return_owed_ = true;
      column_ = 0;
      break;
    case '\n':
      if (return_owed_ && !adds_return_) pending_ += '\r';
      return_owed_ = false;
      // The BIOS moves down only; a terminal may add a carriage return.
      pending_ += '\n';
      if (column_ > 0) pending_ += "\x1b[" + std::to_string(column_ + 1) + "G";
      break;
    case '\b':
      if (column_ > 0) {
        pending_ += '\b';
        --column_;
      }
      break;
    case '\a':
      pending_ += '\a';
      break;
    default:
      pay_return();
      pending_ += cp437_glyph(c);
      // The BIOS wraps at column 80 whatever the terminal's width.
      if (++column_ == pc::kColumns) new_line();
  }
}

void TerminalRenderer::pay_return() {
  if (!return_owed_) return;
  pending_ += '\r';
  return_owed_ = false;
}

void TerminalRenderer::new_line() {
  pending_ += adds_return_ ? "\n" : "\r\n";
  column_ = 0;
  return_owed_ = false;
}

void TerminalRenderer::screen_changed() {
  catch_up_after_stop();
  // Teletype output alone never changes cells or moves the cursor behind our
  // back: a change seen here is a clear or a positioned write.
  if (!mirror_ && !model_is_remembered()) enter_mirror();
  if (mirror_) draw_changes();
  follow_cursor_shape();
  flush();
}

void TerminalRenderer::finish() {
  catch_up_after_stop();
  if (mirror_) draw_changes();
  pay_return();
  // Blocks drawn while standard output went elsewhere end no line themselves.
  if (!mirror_ && column_ > 0) new_line();
  use_normal_colours();
  if (!cursor_shown_) {
    pending_ += "\x1b[?25h";
    cursor_shown_ = true;
    terminal_cursor_drawn(true);
  }
  flush();
}

void TerminalRenderer::remember_model() {
  for (int row = 0; row < pc::kRows; ++row)
    for (int column = 0; column < pc::kColumns; ++column)
      shown_[size_t(row * pc::kColumns + column)] = machine_.cell(column, row);
  at_column_ = machine_.cursor_column();
  at_row_ = machine_.cursor_row();
}

bool TerminalRenderer::model_is_remembered() const {
  if (machine_.cursor_column() != at_column_ || machine_.cursor_row() != at_row_) return false;
  for (int row = 0; row < pc::kRows; ++row) {
    for (int column = 0; column < pc::kColumns; ++column) {
      const pc::Cell cell = machine_.cell(column, row);
      const pc::Cell &seen = shown_[size_t(row * pc::kColumns + column)];
      if (cell.character != seen.character || cell.attribute != seen.attribute) return false;
    }
  }
  return true;
}

// The terminal is cleared in the colours of the top left cell, which after a
// clear are those of every cell, and the model is drawn on it.
void TerminalRenderer::enter_mirror() {
  mirror_ = true;
  return_owed_ = false;
  const pc::Cell blank{' ', machine_.cell(0, 0).attribute};
  use_attribute(blank.attribute);
  pending_ += "\x1b[H\x1b[2J";
  at_column_ = at_row_ = 0;
  shown_.fill(blank);
}

void TerminalRenderer::draw_changes() {
  for (int row = 0; row < pc::kRows; ++row) {
    for (int column = 0; column < pc::kColumns; ++column) {
      const pc::Cell cell = machine_.cell(column, row);
      pc::Cell &shown = shown_[size_t(row * pc::kColumns + column)];
      if (cell.character == shown.character && cell.attribute == shown.attribute) continue;
      move_to(column, row);
      use_attribute(cell.attribute);
      pending_ += cp437_glyph(cell.character);
      shown = cell;
      // After the last column the terminal's cursor waits to wrap.
      at_column_ = column + 1 < pc::kColumns ? column + 1 : -1;
    }
  }
  move_to(machine_.cursor_column(), machine_.cursor_row());
}

void TerminalRenderer::move_to(int column, int row) {
  if (column == at_column_ && row == at_row_) return;
  pending_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  at_column_ = column;
  at_row_ = row;
}

void TerminalRenderer::use_attribute(uint8_t attribute) {
  if (colours_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  pending_ += "\x1b[0;";
  pending_ += std::to_string((foreground & 0x08 ? 90 : 30) + kAnsiColour[foreground & 0x07]);
  pending_ += ";" + std::to_string(40 + kAnsiColour[background]);
  if (attribute & 0x80) pending_ += ";5";
  pending_ += "m";
  colours_ = attribute;
}

void TerminalRenderer::use_normal_colours() {
  if (colours_ == -1) return;
  pending_ += "\x1b[0m";
  colours_ = -1;
}

void TerminalRenderer::follow_cursor_shape() {
  const bool visible = machine_.cursor_visible();
  if (visible == cursor_shown_) return;
  pending_ += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = visible;
  terminal_cursor_drawn(visible);
}

void TerminalRenderer::flush() {
  if (pending_.empty()) return;
  write_(pending_);
  pending_.clear();
}

}  // namespace host
