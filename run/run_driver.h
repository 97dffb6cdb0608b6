// The run sequence: options, image check, settings screen, the download
// chain and the exit code. Each step of the chain leaves its outcome in
// run_status and returns 1 to go on or 0 to stop the chain; the final
// run_status is reported and becomes the exit code, 0 after a download the
// modem took.
#ifndef FWX_RUN_RUN_DRIVER_H
#define FWX_RUN_RUN_DRIVER_H

#include "run/status.h"

// Runs the whole program on the given arguments (program name excluded) and
// returns its exit code, with break checking on again. A host that runs it
// more than once resets the core before each run (reset_core, which the
// emulated PC's boot calls).
int run_fwx(int argc, const char *const *argv);

void show_banner(void);
// SETTINGS_ACCEPTED after Y, ABORTED_BY_USER after N.
StatusCode confirm_settings(void);
// The keyboard locked, the port opened and the line given its start-up
// delay: what comes before the first handshake. close_modem_port undoes it.
void open_modem_port(void);
void close_modem_port(void);
// The break handler: drops the waiting keys and returns 1, which resumes the run.
int on_ctrl_break(void);

#endif
