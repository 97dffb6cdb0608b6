// Whether a line's path names the terminal fwx itself runs in: the console
// fwx draws on and reads keys from cannot be the modem's line as well.
#ifndef FWX_PROGRAMS_FWX_OWN_TERMINAL_H
#define FWX_PROGRAMS_FWX_OWN_TERMINAL_H

#include <string>

namespace host {

// By the device it leads to, so a link, /dev/tty, /dev/stdin or the
// terminal's own path all count; nothing is opened.
bool is_own_terminal(const std::string &path);

}  // namespace host

#endif
