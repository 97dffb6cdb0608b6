// The firmware package the page flashes: the one it carries until the user
// opens another, which then takes its place for fwx and for the simulated
// modem alike.
#ifndef FWX_PROGRAMS_WEB_PAGE_PACKAGE_H
#define FWX_PROGRAMS_WEB_PAGE_PACKAGE_H

#include <memory>

#include "modem/firmware_release.h"

namespace web {

// The release the simulated modem of a rehearsal plays.
std::shared_ptr<const modem::FirmwareRelease> page_release();

}  // namespace web

#endif
