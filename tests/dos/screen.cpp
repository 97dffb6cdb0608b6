// SCREEN: the characters of the 80 x 25 colour text screen, one line per
// row with trailing blanks dropped.
#include "platform/dos/program.h"
#include "platform/dos/segments.h"
#include "platform/platform.h"

int program_main(int, const char *const *) {
  enum : uint16_t { TEXT_SEGMENT = 0xB800, COLUMNS = 80, ROWS = 25 };
  for (uint16_t row = 0; row < ROWS; ++row) {
    char line[COLUMNS + 1];
    uint16_t length = 0;
    for (uint16_t column = 0; column < COLUMNS; ++column) {
      line[column] = char(dos::far_read_byte(TEXT_SEGMENT, uint16_t((row * COLUMNS + column) * 2)));
      if (line[column] != ' ') length = uint16_t(column + 1);
    }
    line[length] = 0;
    out_line(line);
  }
  return 0;
}
