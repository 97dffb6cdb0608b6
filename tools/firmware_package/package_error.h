// A fault in a firmware package: the message names the file and the place in
// it (a line, or a record and its byte offset) and says what is wrong.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_ERROR_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_ERROR_H

#include <stdexcept>
#include <string>

namespace package {

class PackageError : public std::runtime_error {
 public:
  // `where` is "FILE:LINE", "FILE: record N at byte O" or just "FILE".
  PackageError(const std::string &where, const std::string &what) : std::runtime_error(where + ": " + what) {}
};

}  // namespace package

#endif
