#ifndef FWX_RUN_RUN_DRIVER_H
#define FWX_RUN_RUN_DRIVER_H

#include "run/status.h"

// Runs the whole program on the given arguments (program name excluded) and
// ends the process; never returns.
[[noreturn]] void run_fwx(int argc, const char *const *argv);

void show_banner(void);
StatusCode confirm_settings(void);
int on_ctrl_break(void);

#endif
