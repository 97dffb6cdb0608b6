// How fwx is set up on the host, from its environment:
//   FWX_CLOCK=virtual|real       emulated time (default real; virtual only on sim)
//   FWX_UART=0xBASE,IRQ          one more UART, in place of any at BASE
//   FWX_LINE=sim|PATH|tcp:HOST:PORT|rfc2217:HOST:PORT  what hangs on the line (default sim)
//   FWX_MODEM=LIST               the simulated modem's scenario
//   FWX_REPORT=FILE              one JSON line per run appended to FILE
//   FWX_TRACE=FILE               a trace of the wire
#ifndef FWX_PROGRAMS_FWX_HOST_SETTINGS_H
#define FWX_PROGRAMS_FWX_HOST_SETTINGS_H

#include <functional>
#include <string>
#include <vector>

#include "modem/scenario.h"
#include "platform/pc/machine.h"

namespace host {

struct HostSettings {
  pc::ClockMode clock = pc::ClockMode::Real;
  std::vector<pc::UartPlacement> uarts = pc::standard_com_ports();
  std::string line = "sim";
  modem::Scenario scenario;
  std::string report_path;  // empty: no report
  std::string trace_path;   // empty: no trace

  bool simulated_line() const { return line == "sim"; }
};

using Environment = std::function<const char *(const char *name)>;

// Puts a UART at `placement`, in place of any other at its base address.
void place_uart(std::vector<pc::UartPlacement> &uarts, pc::UartPlacement placement);

// False with a message naming the variable when a value is not understood.
bool read_host_settings(const Environment &environment, HostSettings &settings, std::string &error);

}  // namespace host

#endif
