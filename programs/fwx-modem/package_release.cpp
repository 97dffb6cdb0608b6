/*
 * Reads a firmware package from a folder and builds from it the release the simulated modem plays,
 * turning the reader's exception into a null result with a message.
 */
#include "programs/fwx-modem/package_release.h"

std::shared_ptr<const modem::FirmwareRelease> release_of(const package::FirmwarePackage &package) {
  const modem::FirmwareValues values{package.attention, package.answers, package.loader_guard,
                                     package.modem_code_guard};
  return std::make_shared<const modem::FirmwareRelease>(values, package.loader, package.modem_code);
}

std::shared_ptr<const modem::FirmwareRelease> read_package_release(const std::string &folder, std::string &error) {
  try {
    return release_of(package::read_firmware_package(folder));
  } catch (const package::PackageError &fault) {
    // Exceptions of other types pass on to the caller.
    error = fault.what();
    return nullptr;
  }
}
