#include "platform/host/programming_guard.h"

#include <signal.h>
#include <unistd.h>

#include <string>

namespace host {

namespace {

volatile sig_atomic_t guarding = 0;
volatile sig_atomic_t told = 0;
struct sigaction before {};
std::string notice;  // made before the handler can run, which may not allocate

void on_interrupt(int signal_number) {
  if (!guarding) {
    // Handed to whatever took SIGINT before, as if it had come straight there.
    sigaction(signal_number, &before, nullptr);
    raise(signal_number);
    return;
  }
  if (told) return;
  told = 1;
  ssize_t written = write(STDERR_FILENO, notice.data(), notice.size());
  (void)written;
}

void install() {
  // A terminal's cursor may stand after the progress bar.
  notice = isatty(STDERR_FILENO) ? "\n" : "";
  notice += "fwx: the modem is being programmed and cannot be interrupted; to stop fwx anyway "
            "(the modem then needs a new download), press Ctrl-\\ or run: kill " +
            std::to_string(getpid()) + "\n";
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &before);
}

}  // namespace

void guard_programming(bool on) {
  static bool installed = false;
  if (on && !installed) {
    install();
    installed = true;
  }
  guarding = on;
}

}  // namespace host
