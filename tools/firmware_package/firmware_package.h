// A modem's firmware package: a folder with the manifest firmware.txt and the
// two images it names. Read whole and checked before anything uses it.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_FIRMWARE_PACKAGE_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_FIRMWARE_PACKAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "package_error.h"

namespace package {

constexpr size_t kChunkCount = 6;
constexpr size_t kLongestLoader = 65535;
constexpr size_t kLongestChunk = 65535;

struct FirmwarePackage {
  // Empty when the manifest gives none; as every program shows it, with
  // control characters and stray bytes escaped (terminal_text).
  std::string name;
  std::vector<uint8_t> loader, modem_code;  // the raw record streams
  std::array<uint8_t, 10> attention;
  std::array<uint8_t, 3> answers;
  std::array<uint8_t, 2> loader_guard, modem_code_guard;
  // Six lengths, each 1 to 65535: the manifest's modem_code_chunks, else
  // the modem code cut as evenly as it goes.
  std::array<size_t, kChunkCount> chunk_lengths;
  // Every file the package was read from, for the build to watch.
  std::vector<std::filesystem::path> files;
};

// Throws PackageError naming the file and place of the first fault.
FirmwarePackage read_firmware_package(const std::filesystem::path &folder);

// CRC-16/MCRF4XX of a whole stream.
uint16_t stream_crc(const std::vector<uint8_t> &stream);

}  // namespace package

#endif
