// One line of a text file read as DOS reads text: CR is dropped and Ctrl-Z
// ends the file. Both machines read their files through this.
#ifndef FWX_PLATFORM_TEXT_LINE_H
#define FWX_PLATFORM_TEXT_LINE_H

#include <stddef.h>

// `next_byte()` gives the file's next byte (0 to 255), or -1 at its end;
// `ended` is set at the end or at Ctrl-Z and stops every later read. Reads
// at most size - 1 characters, stopping after a newline; returns the count,
// the buffer zero-terminated.
template <typename NextByte>
size_t read_text_line(NextByte next_byte, bool &ended, char *buffer, size_t size) {
  enum { CTRL_Z = 0x1A };
  if (size == 0) return 0;
  size_t count = 0;
  while (!ended && count + 1 < size) {
    const int c = next_byte();
    if (c < 0 || c == CTRL_Z) {
      ended = true;
      break;
    }
    if (c == '\r') continue;
    buffer[count++] = char(c);
    if (c == '\n') break;
  }
  buffer[count] = 0;
  return count;
}

#endif
