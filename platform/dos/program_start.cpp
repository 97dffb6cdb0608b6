// From DOS's start state to program_main: arguments from the command tail,
// static constructors, and the exit code back to DOS.
#include "platform/dos/command_tail.h"
#include "platform/dos/program.h"
#include "platform/dos/segments.h"
#include "platform/platform.h"

extern "C" void (*__init_array_start[])(void);
extern "C" void (*__init_array_end[])(void);

namespace {

// The length byte, then the text ending in CR, in the PSP.
enum : uint16_t { TAIL_LENGTH = 0x80, TAIL_TEXT = 0x81, TAIL_CAPACITY = 127 };
enum { MAX_ARGUMENTS = 64 };  // 127 characters hold at most 64 words

enum : uint16_t { PSP_PARAGRAPHS = 0x10 };

char tail[TAIL_CAPACITY + 1];
const char *arguments[MAX_ARGUMENTS];

void copy_command_tail(uint16_t psp_segment) {
  uint16_t length = dos::far_read_byte(psp_segment, TAIL_LENGTH);
  if (length > TAIL_CAPACITY) length = TAIL_CAPACITY;
  uint16_t i = 0;
  for (; i < length; ++i) {
    char c = char(dos::far_read_byte(psp_segment, uint16_t(TAIL_TEXT + i)));
    if (c == '\r') break;
    tail[i] = c;
  }
  tail[i] = 0;
}

}  // namespace

uint16_t dos::load_segment;

void program_start(uint16_t psp_segment) {
  dos::load_segment = uint16_t(psp_segment + PSP_PARAGRAPHS);
  copy_command_tail(psp_segment);
  for (void (**constructor)(void) = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
  int argc = split_command_tail(tail, arguments, MAX_ARGUMENTS);
  process_exit(program_main(argc, arguments));
}
