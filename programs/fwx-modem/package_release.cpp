/*
 * Reads a firmware package folder into the release the simulated modem plays, turning the reader's
 * PackageError into a null result and a message.
 */
#include "programs/fwx-modem/package_release.h"

#include "tools/firmware_package/firmware_package.h"

std::shared_ptr<const modem::FirmwareRelease> read_package_release(const std::string &folder, std::string &error) {
  try {
    const package::FirmwarePackage package = package::read_firmware_package(folder);
    const modem::FirmwareValues values{package.attention, package.answers, package.loader_guard,
                                       package.modem_code_guard};
    return std::make_shared<const modem::FirmwareRelease>(values, package.loader, package.modem_code);
  } catch (const package::PackageError &fault) {
    // Other exception types are not caught here and reach the caller.
    error = fault.what();
    return nullptr;
  }
}
