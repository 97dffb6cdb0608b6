/*
 * Compacts each argument over its own characters, so the results point into the caller's text and
 * live as long as it does.
 */
#include "platform/dos/command_tail.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int split_command_tail(char *text, const char **arguments, int capacity) {
  int count = 0;
  char *read = text;
  while (count < capacity) {
    while (is_blank(*read)) ++read;
    if (*read == 0) break;
    char *write = read;
    arguments[count++] = write;
    bool quoted = false;
    for (; *read != 0 && (quoted || !is_blank(*read)); ++read) {
      if (*read == '"') {
        quoted = !quoted;
      } else {
        *write++ = *read;
      }
    }
    // Read the delimiter before terminating: in an unquoted word both pointers meet here, and the
    // zero overwrites it.
    char end = *read;
    *write = 0;  // never past read, so the rest of the text is intact
    if (end == 0) break;
    ++read;
  }
  return count;
}
