// What the start-up code runs: each DOS program of ours defines program_main.
#ifndef FWX_PLATFORM_DOS_PROGRAM_H
#define FWX_PLATFORM_DOS_PROGRAM_H

#include <stdint.h>

// Its result is the exit code.
int program_main(int argc, const char *const *argv);

// Entered from startup.S with the PSP's segment.
extern "C" [[noreturn]] void program_start(uint16_t psp_segment);

#endif
