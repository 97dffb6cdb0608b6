// --firmware DIR: the simulated modem plays a package read at run time, with
// the same reader and checks as the build's.
#ifndef FWX_PROGRAMS_FWX_MODEM_PACKAGE_RELEASE_H
#define FWX_PROGRAMS_FWX_MODEM_PACKAGE_RELEASE_H

#include <memory>
#include <string>

#include "modem/firmware_release.h"
#include "tools/firmware_package/firmware_package.h"

// The modem's release of a package the reader has checked.
std::shared_ptr<const modem::FirmwareRelease> release_of(const package::FirmwarePackage &package);

// Null, with `error` set to the reader's message, when the package is faulty.
std::shared_ptr<const modem::FirmwareRelease> read_package_release(const std::string &folder, std::string &error);

#endif
