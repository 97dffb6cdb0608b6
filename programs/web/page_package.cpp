// A firmware package folder the user opens in the page (copied into the
// page's file system): read by the build's own reader, with its file-and-line
// errors, and, when sound, installed in place of the package the page flashed
// so far: the core's image data and shared values are variables in this
// build, and the simulated modem plays the same release.
#include "programs/web/page_package.h"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/expected_image_crc.h"
#include "images/image_data.h"
#include "programs/fwx-modem/package_release.h"
#include "protocol/modem_constants.h"

namespace {

// What the page tells the user; kept until the next check.
std::string verdict;

// The installed package's bytes, which the core's image data points into.
struct Installed {
  std::string name;
  std::vector<uint8_t> loader, modem_code;
  std::shared_ptr<const modem::FirmwareRelease> release;
};
Installed installed;

// The release the page was built with, taken before anything is installed.
std::shared_ptr<const modem::FirmwareRelease> carried_release() {
  static const std::shared_ptr<const modem::FirmwareRelease> carried = modem::built_firmware();
  return carried;
}

bool same_release(const modem::FirmwareRelease &a, const modem::FirmwareRelease &b) {
  const auto values = [](const modem::FirmwareRelease &r) {
    return std::tuple(r.values().attention, r.values().answers, r.values().loader_guard,
                      r.values().modem_code_guard);
  };
  return values(a) == values(b) && a.stream(modem::Phase::Loader) == b.stream(modem::Phase::Loader) &&
         a.stream(modem::Phase::Code) == b.stream(modem::Phase::Code);
}

void install(const package::FirmwarePackage &package) {
  installed.name = package.name;
  installed.loader = package.loader;
  installed.modem_code = package.modem_code;
  size_t start = 0;
  for (size_t i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
    ImageChunkTable.chunk[i] = installed.modem_code.data() + start;
    ImageChunkTable.length[i] = uint16_t(package.chunk_lengths[i]);
    start += package.chunk_lengths[i];
  }
  LoaderImage = installed.loader.data();
  LoaderImageLength = uint16_t(installed.loader.size());
  std::copy(package.attention.begin(), package.attention.end(), AttentionSequence);
  std::copy(package.answers.begin(), package.answers.end(), AnswerSet);
  std::copy(package.loader_guard.begin(), package.loader_guard.end(), LoaderGuard);
  std::copy(package.modem_code_guard.begin(), package.modem_code_guard.end(), ModemCodeGuard);
  ExpectedImageCrc = package::stream_crc(package.modem_code);
  FirmwarePackageName = installed.name.c_str();
  installed.release = release_of(package);
}

}  // namespace

namespace web {

std::shared_ptr<const modem::FirmwareRelease> page_release() {
  return installed.release ? installed.release : carried_release();
}

}  // namespace web

// 0 when the package in `folder` is the one the page carries, 1 when it is
// sound but another, 2 when it is faulty; fwx_page_package_verdict() says it.
// A sound package is flashed from then on.
extern "C" EMSCRIPTEN_KEEPALIVE int fwx_page_open_package(const char *folder) {
  const std::shared_ptr<const modem::FirmwareRelease> carried = carried_release();
  try {
    const package::FirmwarePackage package = package::read_firmware_package(folder);
    install(package);
  } catch (const package::PackageError &fault) {
    verdict = fault.what();
    return 2;
  }
  if (same_release(*installed.release, *carried)) {
    verdict = "the package this page carries";
    return 0;
  }
  verdict = *FirmwarePackageName ? std::string("package ") + FirmwarePackageName : "a package without a name";
  verdict += ", which this page flashes from now on";
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char *fwx_page_package_verdict() { return verdict.c_str(); }
