// The controlling terminal: where the console is drawn and, when standard
// input is that terminal, where keys come from in raw mode. Whatever way the
// process leaves, and while it is stopped, the terminal is as it was found.
#ifndef FWX_HOST_TERMINAL_H
#define FWX_HOST_TERMINAL_H

#include <string_view>

namespace host {

// Finds the terminal to draw on: standard output when it is one, else the
// controlling terminal. False when the process has none.
bool terminal_open();
// Writes to that terminal; nothing when there is none or it has gone.
void terminal_write(std::string_view text);
// Raw keys from standard input when it is a terminal: no echo, no line
// editing, Ctrl-C as a byte. False when standard input is not a terminal.
bool terminal_raw_keys();
// Keys left unread for the shell: no echo, Ctrl-C and Ctrl-\ as signals that
// keep what was typed, Ctrl-S and Ctrl-Z inert. False as above.
bool terminal_held_keys();
// Whether the terminal drawn on starts a line feed with a carriage return.
bool terminal_adds_return();
// Leaves raw mode and, on a terminal drawn on, shows the cursor in normal
// colours again. Safe to call more than once, and from a signal handler.
void terminal_restore();
// How often the process was continued after a stop. The terminal was given
// back meanwhile (raw mode is taken again at once): what is drawn on it,
// its colours and its cursor are no longer known.
unsigned terminal_resumes();
// The cursor as the program has drawn it, hidden again when it is continued.
void terminal_cursor_drawn(bool visible);

}  // namespace host

#endif
