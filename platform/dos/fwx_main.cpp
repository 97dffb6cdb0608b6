/*
 * Connects the DOS start-up code to run_fwx, passing the arguments through.
 */
#include "platform/dos/program.h"
#include "run/run_driver.h"

int program_main(int argc, const char *const *argv) { run_fwx(argc, argv); }
