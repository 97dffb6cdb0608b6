// Shows the emulated PC's text console on a terminal. Teletype output is
// written as ordinary text, so a run reads like any command-line tool and
// stays in the scrollback; once the program clears the screen, the terminal
// becomes a mirror of the 80 x 25 model, drawn with ANSI sequences.
#ifndef FWX_HOST_TERMINAL_RENDERER_H
#define FWX_HOST_TERMINAL_RENDERER_H

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/machine.h"

namespace host {

class TerminalRenderer : public pc::ConsoleObserver {
 public:
  using Writer = std::function<void(std::string_view)>;
  // Takes the console as it is now as already shown. `adds_return`: the
  // terminal starts every line feed with a carriage return of its own.
  TerminalRenderer(const pc::Machine &machine, Writer write, bool adds_return);

  void tty_output(uint8_t c) override;
  void screen_changed() override;
  // Normal colours, a visible cursor and the start of a line, for the shell
  // that follows.
  void finish();

 private:
  using Screen = std::array<pc::Cell, pc::kColumns * pc::kRows>;

  void catch_up_after_stop();
  void catch_up_after_notice();
  void write_teletype(uint8_t c);
  void pay_return();
  void new_line();
  void remember_model();
  bool model_is_remembered() const;
  void enter_mirror();
  void draw_changes();
  void move_to(int column, int row);
  void use_attribute(uint8_t attribute);
  void use_normal_colours();
  void follow_cursor_shape();
  void flush();

  const pc::Machine &machine_;
  Writer write_;
  std::string pending_;
  bool mirror_ = false;
  const bool adds_return_;
  int column_ = 0;  // teletype: the model's column, the terminal's once a return owed is paid
  // Teletype: a carriage return not yet written, so that CR LF reaches the
  // terminal as one line end.
  bool return_owed_ = false;
  // Teletype: the model as last seen. Mirror: what the terminal shows.
  Screen shown_;
  // Teletype: the model's cursor as last seen. Mirror: the terminal's cursor
  // (-1: unknown).
  int at_column_ = 0;
  int at_row_ = 0;
  int colours_ = -1;  // attribute in effect; -1 the terminal's own
  bool cursor_shown_ = true;
  unsigned resumes_seen_;
  bool notice_seen_ = false;
};

}  // namespace host

#endif
