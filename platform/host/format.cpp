/*
 * Measures the text with one vsnprintf pass over a copy of the arguments, since a pass uses them
 * up, then prints it into a string.
 */
#include "platform/host/format.h"

#include <cstdio>

namespace host {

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

}  // namespace host
