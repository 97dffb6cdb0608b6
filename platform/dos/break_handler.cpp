// The program's Ctrl-C / Ctrl-Break handler on INT 23h. DOS puts the vector
// back from the PSP when the program ends.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"

extern "C" char break_entry[];

namespace {

enum : uint8_t { BREAK_VECTOR = 0x23 };

int (*break_routine)(void);

}  // namespace

// Called by break_entry; non-zero resumes the interrupted DOS call.
extern "C" int break_requested(void) { return break_routine(); }

void break_handler(int (*handler)(void)) {
  break_routine = handler;
  dos::Registers r{.ax = dos::high_low(dos::DOS_SET_VECTOR, BREAK_VECTOR),
                   .dx = dos::offset_of(break_entry)};
  dos::dos_call(r);
}
