// Text that came from outside (a path, a setting, a package's name, a line of
// a file) as it may be shown on a terminal: printable ASCII and well-formed
// UTF-8 as they stand; tab, line feed and carriage return as \t, \n and \r;
// every other control character (C0, DEL, C1) and every byte that is not
// well-formed UTF-8 as \xHH. No escape sequence reaches the terminal, and a
// NUL no longer ends the text where it is printed with %s.
#ifndef FWX_HOST_TERMINAL_TEXT_H
#define FWX_HOST_TERMINAL_TEXT_H

#include <string>
#include <string_view>

namespace host {

std::string terminal_text(std::string_view text);

}  // namespace host

#endif
