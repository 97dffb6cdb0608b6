// One file of a package, read whole: only a regular file, and only one no
// longer than `longest` bytes, so that a directory, a FIFO, a device or a
// huge file is refused before anything is read from it.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_FILE_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_PACKAGE_FILE_H

#include <cstddef>
#include <filesystem>
#include <string>

namespace package {

// Throws PackageError at `where`, naming the file; `what` names what the
// file should hold ("a manifest", "a loader image").
std::string read_package_file(const std::filesystem::path &path, const std::string &where, size_t longest,
                              const std::string &what);

}  // namespace package

#endif
