/*
 * Formats printf-style text one character at a time through a callback, with no output buffer and
 * no allocation. format_text parses the flag, width and length of a conversion and fetches its
 * argument; digits_of turns numbers into digits in a small local array, and put_padded sends the
 * result with its sign and padding.
 */
#include "platform/dos/text_format.h"

#include <stddef.h>
#include <stdint.h>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Only 32-bit division: there is no runtime library for 64-bit values.
size_t digits_of(uint32_t value, uint32_t base, char *end) {
  // Digits are stored backwards from end, so the text starts at end minus the returned length. The
  // test follows the body, so 0 still gives one digit.
  char *p = end;
  do {
    *--p = HexDigits[value % base];
    value /= base;
  } while (value != 0);
  return size_t(end - p);
}

void put_padded(void (*put)(char), bool negative, const char *text, size_t length, size_t width,
                char pad) {
  size_t used = length + (negative ? 1 : 0);
  // The sign goes before zeros but after spaces: -5 in width 4 gives -005 or two spaces and -5.
  if (negative && pad == '0') put('-');
  for (; used < width; ++used) put(pad);
  if (negative && pad != '0') put('-');
  for (size_t i = 0; i < length; ++i) put(text[i]);
}

}  // namespace

void format_text(void (*put)(char), const char *format, va_list arguments) {
  for (const char *p = format; *p != 0; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    ++p;
    char pad = ' ';
    if (*p == '0') {
      pad = '0';
      ++p;
    }
    size_t width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + size_t(*p - '0');
    bool is_long = *p == 'l';
    if (is_long) ++p;

    // The longest number is 4294967295, ten digits; the sign is put separately and no terminator
    // is stored.
    char digits[12];
    char *digits_end = digits + sizeof digits;
    switch (*p) {
      case 'd': {
        int32_t value = is_long ? int32_t(va_arg(arguments, long)) : int32_t(va_arg(arguments, int));
        // Negating as unsigned avoids signed overflow: -2147483648 gives 2147483648.
        uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        size_t length = digits_of(magnitude, 10, digits_end);
        put_padded(put, value < 0, digits_end - length, length, width, pad);
        break;
      }
      case 'X': {
        uint32_t value = is_long ? uint32_t(va_arg(arguments, unsigned long))
                                 : uint32_t(va_arg(arguments, unsigned));
        size_t length = digits_of(value, 16, digits_end);
        put_padded(put, false, digits_end - length, length, width, pad);
        break;
      }
      case 's': {
        const char *text = va_arg(arguments, const char *);
        size_t length = 0;
        while (text[length] != 0) ++length;
        put_padded(put, false, text, length, width, ' ');
        break;
      }
      case 'c': {
        char c = char(va_arg(arguments, int));
        put_padded(put, false, &c, 1, width, ' ');
        break;
      }
      case 0:
        // A format that ends in a lone % must stop here, or the loop would step past the
        // terminator.
        return;
      default:  // %% and anything unknown stand for themselves
        put(*p);
        break;
    }
  }
}
