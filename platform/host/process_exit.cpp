/*
 * Ends the process either in order or at once. process_exit, or a terminating signal noticed by
 * exit_if_signalled, goes through leave, which runs the registered steps, then the last rites,
 * then exits or dies by the signal. A crash, a second signal or an expired timer runs the rites
 * alone, inside the handler. The handlers talk to the waiting program through the flags here,
 * chiefly pending_signal.
 */
#include "platform/host/process_exit.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace host {

namespace {

std::vector<std::function<void()>> &exit_steps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

void (*last_rites[8])() = {};
volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t exiting = 0;
int exit_code = 0;
volatile sig_atomic_t interrupts_held = 0;
volatile sig_atomic_t interrupt_told = 0;
const std::string *interrupt_notice = nullptr;

// Every signal whose default would end the process, so none leaves the
// terminal raw or the run unreported; the real-time ones besides.
constexpr int kTerminating[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,  SIGUSR2,
                                SIGPROF, SIGVTALRM, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

void run_last_rites() {
  for (auto rite : last_rites)
    if (rite) rite();
}

// A signal is blocked while its own handler runs, so without the unblocking raise would leave it
// pending. Restoring the default action lets the parent see a death by that signal; _exit is
// reached only if raise returns.
[[noreturn]] void die_by(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void crashed(int signal_number) {
  run_last_rites();
  die_by(signal_number);
}

// Half a second for the program to reach a wait; then the rites alone.
void waited_too_long(int) {
  if (!pending_signal) return;
  run_last_rites();
  die_by(pending_signal);
}

void asked_to_end(int signal_number) {
  if (signal_number == SIGINT && interrupts_held) {
    if (interrupt_told) return;
    interrupt_told = 1;
    ssize_t written = write(STDERR_FILENO, interrupt_notice->data(), interrupt_notice->size());
    (void)written;
    return;
  }
  if (pending_signal) {  // asked twice: at once
    run_last_rites();
    die_by(signal_number);
  }
  // Nothing ends here: the signal is recorded for the next exit_if_signalled, and a one-shot timer
  // covers a program that does not get there.
  pending_signal = signal_number;
  itimerval fallback{};
  fallback.it_value.tv_usec = 500'000;
  setitimer(ITIMER_REAL, &fallback, nullptr);
}

void handle(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kTerminating) handle(signal_number, asked_to_end);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    handle(signal_number, asked_to_end);
  for (int signal_number : kCrashes) handle(signal_number, crashed);
  handle(SIGALRM, waited_too_long);
}

[[noreturn]] void leave(int code) {
  // From here exit_if_signalled returns at once, so a step that waits for input cannot start a
  // second exit.
  exiting = 1;
  // Set before the steps, which may read it: SIGTERM (15) gives 143, and without a signal 256
  // becomes 0.
  exit_code = pending_signal ? 128 + pending_signal : code & 0xFF;
  // Taken out first, so a step that fails and exits again cannot loop.
  auto steps = std::move(exit_steps());
  exit_steps().clear();
  for (auto &step : steps) step();
  run_last_rites();
  // Death by a signal does not flush stdio, so buffered output would be lost.
  std::fflush(stdout);
  if (pending_signal) die_by(pending_signal);
  std::exit(code & 0xFF);
}

}  // namespace

void on_process_exit(std::function<void()> step) {
  install_handlers();
  exit_steps().push_back(std::move(step));
}

int process_exit_code() { return exit_code; }

int ending_signal() { return pending_signal; }

bool interrupt_notice_written() { return interrupt_told != 0; }

void hold_interrupts(bool held, const std::string &notice) {
  install_handlers();
  // The handler uses this pointer once it sees the hold, so it is set first.
  interrupt_notice = &notice;
  interrupts_held = held;
}

void on_last_rites(void (*rite)()) {
  install_handlers();
  for (auto &place : last_rites) {
    if (place == rite) return;
    if (!place) {
      place = rite;
      return;
    }
  }
}

void exit_if_signalled() {
  if (!pending_signal || exiting) return;
  const itimerval off{};
  // With the timer off, the steps may take longer than half a second.
  setitimer(ITIMER_REAL, &off, nullptr);
  leave(0);
}

}  // namespace host

void process_exit(int code) { host::leave(code); }
