// Text files through DOS handles. One file is read at a time, through one
// small buffer.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"
#include "platform/text_line.h"

namespace {

enum { READ_BUFFER_SIZE = 128 };
enum : uint8_t { OPEN_READ_ONLY = 0x00 };

struct Reader {
  TextFile file;
  bool ended;
  uint16_t count;
  uint16_t next;
  char data[READ_BUFFER_SIZE];
};

// File -1 with ended true means no file is open, so a read on handle -1 ends at once without
// calling DOS.
Reader reader = {-1, true, 0, 0, {}};

bool refill(void) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_READ, 0),
                   .bx = uint16_t(reader.file),
                   .cx = READ_BUFFER_SIZE,
                   .dx = dos::offset_of(reader.data)};
  dos::dos_call(r);
  reader.next = 0;
  // A DOS error and the end of the file both leave count at 0, so next_byte reports either as -1.
  reader.count = r.carry() ? 0 : r.ax;
  return reader.count != 0;
}

int next_byte(void) {
  if (reader.next == reader.count && !refill()) return -1;
  // The cast keeps byte 0xFF apart from the end mark: it comes back as 255, not -1.
  return uint8_t(reader.data[reader.next++]);
}

}  // namespace

TextFile file_open_text(const char *name) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_OPEN, OPEN_READ_ONLY), .dx = dos::offset_of(name)};
  dos::dos_call(r);
  if (r.carry()) return -1;
  reader = {TextFile(r.ax), false, 0, 0, {}};
  return reader.file;
}

size_t file_read_line(TextFile file, char *buffer, size_t size) {
  bool not_open = true;  // reads as a file already ended
  // next_byte reads only through reader, so any other handle gets a local flag that is already
  // true and leaves the open file's flag alone.
  bool &ended = file == reader.file ? reader.ended : not_open;
  return read_text_line(next_byte, ended, buffer, size);
}

void file_close(TextFile file) {
  if (file < 0) return;
  dos::Registers r{.ax = dos::high_low(dos::DOS_CLOSE, 0), .bx = uint16_t(file)};
  dos::dos_call(r);
  if (file == reader.file) reader = {-1, true, 0, 0, {}};
}
