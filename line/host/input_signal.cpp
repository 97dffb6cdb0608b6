/*
 * Lets SIGIO set a flag that input_signalled reads and clears, with a fallback that always reports
 * input when the signal could not be set up. The handler and the flag are shared by the whole
 * process.
 */
#include "line/host/input_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace host {

namespace {

volatile sig_atomic_t input_came = 1;
bool watching = false;

void on_input(int) { input_came = 1; }

}  // namespace

bool signal_input_on(int fd) {
  struct sigaction action {};
  action.sa_handler = on_input;
  action.sa_flags = SA_RESTART;  // a write or read it interrupts goes on
  sigemptyset(&action.sa_mask);
  const int flags = fcntl(fd, F_GETFL);
  watching = sigaction(SIGIO, &action, nullptr) == 0 && flags >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0 &&
             fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
  // Input that was waiting before the signal was armed raised none, so the first query must say
  // yes.
  input_came = 1;
  return watching;
}

bool input_signalled() {
  if (!watching) return true;
  const bool came = input_came;
  input_came = 0;
  return came;
}

}  // namespace host
