// The standard output stream. On a terminal every character is BIOS teletype
// output of the emulated PC, so its console model (and with it the echo and
// the progress blocks drawn straight to the console) stays in step with what
// the terminal shows; redirected, the bytes go to the file as they are and
// when they are printed: nothing is held back, so a log shows each line as
// it happens and a signal that ends the run loses none of it.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host/write_all.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace {

std::string format_text(const char *format, va_list arguments) {
  va_list probe;
  va_copy(probe, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, probe);
  va_end(probe);
  if (length <= 0) return {};
  std::string text(size_t(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(size_t(length));
  return text;
}

void emit(std::string_view text) {
  if (!out_is_console()) {
    // A closed pipe or a full disk: as with fwrite, nothing to be done.
    host::write_all(STDOUT_FILENO, text);
    return;
  }
  pc::Machine &machine = pc::Machine::current();
  for (char c : text) {
    // DOS writes a text-mode line break as CR LF.
    if (c == '\n') machine.tty_write('\r');
    machine.tty_write(uint8_t(c));
  }
}

}  // namespace

bool out_is_console(void) { return isatty(STDOUT_FILENO) == 1; }

void out_format(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = format_text(format, arguments);
  va_end(arguments);
  emit(text);
}

void out_line(const char *text) { emit(std::string(text) + "\n"); }

void out_char(char c) { emit(std::string_view(&c, 1)); }
