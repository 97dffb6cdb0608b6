// fwx-modem's command line.
#ifndef FWX_PROGRAMS_FWX_MODEM_OPTIONS_H
#define FWX_PROGRAMS_FWX_MODEM_OPTIONS_H

#include <cstdint>
#include <string>

struct Options {
  std::string pty, listen, device, scenario, trace, firmware;
  uint32_t rate = 57600;  // a serial port's speed while it waits for the attention
  uint32_t fixed_rate = 0;  // --listen --rate: the line's only rate; 0 when it has none
  bool background = false;
};

// Ends the process on --help, --version (exit code 3) and on a wrong
// command line (2, with the usage text).
Options parse_options(int argc, char **argv);
[[noreturn]] void usage_error(const std::string &message);

#endif
