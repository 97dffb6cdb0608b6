// A fault in a firmware package: the message names the file and the place in
// it (a line, or a record and its byte offset) and says what is wrong. What
// it quotes from the package is shown escaped, so that neither a NUL nor an
// escape sequence in a file (or in its name) cuts or garbles the message.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_ERROR_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_ERROR_H

#include <stdexcept>
#include <string>

#include "platform/host/terminal_text.h"

namespace package {

class PackageError : public std::runtime_error {
 public:
  // `where` is "FILE:LINE", "FILE: record N at byte O" or just "FILE".
  PackageError(const std::string &where, const std::string &what) : std::runtime_error(host::terminal_text(where + ": " + what)) {}
};

}  // namespace package

#endif
