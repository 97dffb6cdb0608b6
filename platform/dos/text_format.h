// The printf conversions the program's texts use: %d %2d %02d %3X %ld %s %c
// and %%, with an optional 0 flag and width.
#ifndef FWX_PLATFORM_DOS_TEXT_FORMAT_H
#define FWX_PLATFORM_DOS_TEXT_FORMAT_H

#include <stdarg.h>

void format_text(void (*put)(char), const char *format, va_list arguments);

#endif
