#include "platform/host/programming_guard.h"

#include <unistd.h>

#include <string>

#include "platform/host/process_exit.h"

namespace host {

void guard_programming(bool on) {
  static const std::string notice =
      // A terminal's cursor may stand after the progress bar.
      std::string(isatty(STDERR_FILENO) ? "\n" : "") +
      "fwx: the modem is being programmed and cannot be interrupted; to stop fwx anyway "
      "(the modem then needs a new download), press Ctrl-\\ or run: kill " +
      std::to_string(getpid()) + "\n";
  hold_interrupts(on, notice);
}

}  // namespace host
