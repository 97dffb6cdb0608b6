// Text files through DOS handles, read as DOS text: CR is dropped and Ctrl-Z
// ends the file. One file is read at a time, through one small buffer.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"

namespace {

enum { READ_BUFFER_SIZE = 128 };
enum : char { CTRL_Z = 0x1A };

struct Reader {
  TextFile file;
  bool ended;
  uint16_t count;
  uint16_t next;
  char data[READ_BUFFER_SIZE];
};

Reader reader = {-1, true, 0, 0, {}};

bool refill(void) {
  dos::Registers r{0x3F00, uint16_t(reader.file), READ_BUFFER_SIZE, dos::offset_of(reader.data), 0};
  dos::dos_call(r);
  reader.next = 0;
  reader.count = r.carry() ? 0 : r.ax;
  return reader.count != 0;
}

bool next_char(char &c) {
  if (reader.ended) return false;
  if (reader.next == reader.count && !refill()) {
    reader.ended = true;
    return false;
  }
  c = reader.data[reader.next++];
  if (c == CTRL_Z) reader.ended = true;
  return !reader.ended;
}

}  // namespace

TextFile file_open_text(const char *name) {
  dos::Registers r{0x3D00, 0, 0, dos::offset_of(name), 0};
  dos::dos_call(r);
  if (r.carry()) return -1;
  reader = {TextFile(r.ax), false, 0, 0, {}};
  return reader.file;
}

size_t file_read_line(TextFile file, char *buffer, size_t size) {
  if (size == 0) return 0;
  size_t count = 0;
  char c;
  while (file == reader.file && count + 1 < size && next_char(c)) {
    if (c == '\r') continue;
    buffer[count++] = c;
    if (c == '\n') break;
  }
  buffer[count] = 0;
  return count;
}

void file_close(TextFile file) {
  if (file < 0) return;
  dos::Registers r{0x3E00, uint16_t(file), 0, 0, 0};
  dos::dos_call(r);
  if (file == reader.file) reader = {-1, true, 0, 0, {}};
}
