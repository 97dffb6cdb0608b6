// FWX.EXE: the start-up code of the DOS layer hands the command line to the core.
#include "platform/dos/program.h"
#include "run/run_driver.h"

int program_main(int argc, const char *const *argv) { return run_fwx(argc, argv); }
