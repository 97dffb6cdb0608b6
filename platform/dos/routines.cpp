// Where the vector table reaches the program's interrupt routines: their
// entry stubs in interrupt_entries.S.
#include "platform/dos/segments.h"
#include "platform/platform.h"

extern "C" char serial_entry[], tick_entry[], keyboard_entry[];

FarAddress routine_address(Routine routine) {
  const char *entry = routine == ROUTINE_SERIAL ? serial_entry
                      : routine == ROUTINE_TICK ? tick_entry
                                                : keyboard_entry;
  return {dos::offset_of(entry), dos::code_segment()};
}
