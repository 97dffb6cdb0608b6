// The standard output stream: DOS handle 1, in text mode (a line ends in CR LF).
// Each call reaches DOS before it returns, so a terminal shows it at once.
// A line feed that already follows a CR (the modem's replies end their lines
// so) gets no second CR.
#include <stdarg.h>

#include "platform/dos/software_interrupt.h"
#include "platform/dos/text_format.h"
#include "platform/platform.h"

namespace {

enum : uint16_t { STANDARD_OUTPUT = 1, DEVICE = 0x0080, CONSOLE_OUTPUT = 0x0002 };
enum : uint8_t { IOCTL_GET_DEVICE_INFORMATION = 0x00 };
enum { PENDING_SIZE = 128 };

char pending[PENDING_SIZE];
uint16_t pending_count;
char previous;

void write_standard_output(const char *data, uint16_t count) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_WRITE, 0),
                   .bx = STANDARD_OUTPUT,
                   .cx = count,
                   .dx = dos::offset_of(data)};
  dos::dos_call(r);
}

void flush(void) {
  if (pending_count != 0) write_standard_output(pending, pending_count);
  pending_count = 0;
}

void put_byte(char c) {
  if (pending_count == PENDING_SIZE) flush();
  pending[pending_count++] = c;
}

void put_text_mode(char c) {
  if (c == '\n' && previous != '\r') put_byte('\r');
  put_byte(c);
  previous = c;
}

}  // namespace

void out_format(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  format_text(put_text_mode, format, arguments);
  va_end(arguments);
  flush();
}

void out_line(const char *text) { out_format("%s\n", text); }

void out_char(char c) {
  put_text_mode(c);
  flush();
}

bool out_is_console(void) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_IOCTL, IOCTL_GET_DEVICE_INFORMATION),
                   .bx = STANDARD_OUTPUT};
  dos::dos_call(r);
  return !r.carry() && (r.dx & DEVICE) && (r.dx & CONSOLE_OUTPUT);
}
