// A signal's name as the C library of Linux knows it (SIGTERM, SIGRTMIN+3).
#include <signal.h>
#include <string.h>

#include <string>

#include "programs/fwx/failure_reason.h"

namespace host {

std::string signal_name(int signal_number) {
  if (const char *name = sigabbrev_np(signal_number)) return std::string("SIG") + name;
  if (signal_number > SIGRTMIN && signal_number <= SIGRTMAX)
    return "SIGRTMIN+" + std::to_string(signal_number - SIGRTMIN);
  if (signal_number == SIGRTMIN) return "SIGRTMIN";
  return "signal " + std::to_string(signal_number);
}

}  // namespace host
