// A firmware package folder the user opens in the page (copied into the
// page's file system): read by the build's own reader, with its file-and-line
// errors, and compared with the package the page carries.
#include <emscripten.h>

#include <string>
#include <tuple>

#include "modem/firmware_release.h"
#include "programs/fwx-modem/package_release.h"

namespace {

// What the page tells the user; kept until the next check.
std::string verdict;

bool same_release(const modem::FirmwareRelease &a, const modem::FirmwareRelease &b) {
  const auto values = [](const modem::FirmwareRelease &r) {
    return std::tuple(r.values().attention, r.values().answers, r.values().loader_guard,
                      r.values().modem_code_guard);
  };
  return values(a) == values(b) && a.stream(modem::Phase::Loader) == b.stream(modem::Phase::Loader) &&
         a.stream(modem::Phase::Code) == b.stream(modem::Phase::Code);
}

}  // namespace

// 0 when the package in `folder` is the one the page carries, 1 when it is
// sound but another, 2 when it is faulty; fwx_page_package_verdict() says it.
extern "C" EMSCRIPTEN_KEEPALIVE int fwx_page_check_package(const char *folder) {
  std::string error;
  const auto release = read_package_release(folder, error);
  if (!release) {
    verdict = error;
    return 2;
  }
  if (same_release(*release, *modem::built_firmware())) {
    verdict = "the package this page carries";
    return 0;
  }
  verdict = "a sound package, but not the one this page carries; a page for it is built from it (FWX_FIRMWARE)";
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char *fwx_page_package_verdict() { return verdict.c_str(); }
