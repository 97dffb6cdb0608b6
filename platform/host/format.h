// printf-style formatting of the core's texts into a host string.
#ifndef FWX_HOST_FORMAT_H
#define FWX_HOST_FORMAT_H

#include <cstdarg>
#include <string>

namespace host {

std::string format_text(const char *format, va_list arguments);

}  // namespace host

#endif
