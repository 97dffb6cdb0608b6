// Reads a firmware package, checks it record by record, and writes what the
// build compiles from it.
//
//   fwx_firmware_package --package DIR --out DIR [--depfile FILE] [--installable]
//
// A fault stops it with one message naming the file and the place, before
// anything is written. The depfile lists the package's files. --installable
// writes the data as variables, for a host that installs other packages.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "firmware_package.h"
#include "platform/host/terminal_text.h"
#include "generated_sources.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: fwx_firmware_package --package DIR --out DIR [--depfile FILE] [--installable]\n");
  return 2;
}

std::string escaped(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

void write_depfile(const std::filesystem::path &depfile, const std::filesystem::path &out,
                   const package::FirmwarePackage &package) {
  std::ofstream file(depfile);
  file << escaped(std::filesystem::absolute(out / "firmware/expected_image_crc.h").string()) << ":";
  for (const auto &path : package.files) file << " " << escaped(std::filesystem::absolute(path).string());
  file << "\n";
  if (!file.flush()) throw std::runtime_error("cannot write " + depfile.string());
}

}  // namespace

int main(int argc, char **argv) {
  std::filesystem::path folder, out, depfile;
  package::DataKind kind = package::DataKind::Carried;
  for (int i = 1; i < argc; ++i) {
    const char *option = argv[i];
    if (std::strcmp(option, "--installable") == 0) {
      kind = package::DataKind::Installable;
      continue;
    }
    if (i + 1 == argc) return usage();
    const char *value = argv[++i];
    if (std::strcmp(option, "--package") == 0) {
      folder = value;
    } else if (std::strcmp(option, "--out") == 0) {
      out = value;
    } else if (std::strcmp(option, "--depfile") == 0) {
      depfile = value;
    } else {
      return usage();
    }
  }
  if (folder.empty() || out.empty()) return usage();
  try {
    const package::FirmwarePackage package = package::read_firmware_package(folder);
    package::write_generated_sources(package, out, kind);
    if (!depfile.empty()) write_depfile(depfile, out, package);
  } catch (const package::PackageError &error) {
    std::fprintf(stderr, "firmware package: %s\n", error.what());
    return 1;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "fwx_firmware_package: %s\n", host::terminal_text(error.what()).c_str());
    return 1;
  }
  return 0;
}
