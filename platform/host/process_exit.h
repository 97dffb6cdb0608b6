// The host's way out of the process: every step registered here runs, in
// order, before the exit code is handed back, and also when a signal ends
// the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2 and every
// other whose default is to end it): the signal is taken at the next wait
// for input, the steps run there, and the process then ends by that
// signal. A program that does not come back to wait within half a second,
// and a crash, end with the last rites only.
#ifndef FWX_HOST_PROCESS_EXIT_H
#define FWX_HOST_PROCESS_EXIT_H

#include <functional>
#include <string>

namespace host {

void on_process_exit(std::function<void()> step);
// The code the process is ending with, for the steps to read: 128 plus the
// signal's number when a signal ends it.
int process_exit_code();
// The signal that ends the process, 0 when none does.
int ending_signal();
// What must be put right however the process ends, crashes included: each
// rite must be safe in a signal handler and safe to run twice.
void on_last_rites(void (*rite)());
// Where the program waits for input: a terminating signal received ends
// the process here.
void exit_if_signalled();
// While held, SIGINT does not end the process: the first one writes `notice`
// to standard error instead. The notice must outlive the hold (a signal
// handler may not allocate).
void hold_interrupts(bool held, const std::string &notice);
// Whether that notice has been written (it is, once at most), for a view of
// the terminal to draw its line again below it.
bool interrupt_notice_written();

}  // namespace host

#endif
