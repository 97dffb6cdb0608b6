// A DOS program that exercises the platform layer on its own: its arguments,
// the output conversions and line ends, a text file read line by line, and
// the exit code.
// Usage: PROBE FILE EXITCODE [ARG...]
#include "platform/dos/program.h"
#include "platform/platform.h"

namespace {

int parse_number(const char *text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

}  // namespace

int program_main(int argc, const char *const *argv) {
  out_format("argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) out_format("[%s]\n", argv[i]);
  out_format("%2d|%02d|%3X|%ld|%c|%d%%|%s\n", 2, 7, 0x2F8, long(115200), 'Y', -13, "end");
  out_format("console=%d\n", out_is_console() ? 1 : 0);
  out_format("lf\ncr lf\r\n");
  for (const char *reply = "OK\r\n"; *reply != 0; ++reply) out_char(*reply);
  if (argc < 2) return 99;
  TextFile file = file_open_text(argv[0]);
  out_format("open=%d\n", file >= 0 ? 1 : 0);
  char line[8];
  for (size_t length; (length = file_read_line(file, line, sizeof line)) != 0;) {
    out_format("%d:", int(length));
    for (size_t i = 0; i < length; ++i) out_format(line[i] == '\n' ? "\\n" : "%c", line[i]);
    out_line("");
  }
  file_close(file);
  return parse_number(argv[1]);
}
