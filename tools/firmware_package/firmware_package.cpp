#include "firmware_package.h"

#include <algorithm>
#include <sstream>

#include "images/crc16_step.h"
#include "platform/host/terminal_text.h"
#include "manifest.h"
#include "package_file.h"
#include "record_file.h"
#include "record_stream.h"

namespace package {

namespace {

constexpr size_t kLongestModemCode = kChunkCount * kLongestChunk;

// No manifest needs more: eight short lines and what comments a release
// gives them.
constexpr size_t kLongestManifest = 1 << 20;

// An image file is at its longest as Intel HEX: a record of k bytes (k is 5
// at least) takes 2k + 3 characters with its ':' and CR LF, at most 2.6 k.
constexpr size_t longest_image_file(size_t longest_stream) { return longest_stream * 13 / 5; }

// `bytes` must hold no more than N values, as the copy has no bound of its own; Manifest::bytes
// has already insisted on the exact count.
template <size_t N>
std::array<uint8_t, N> fixed(const std::vector<uint8_t> &bytes) {
  std::array<uint8_t, N> out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

struct Image {
  std::vector<uint8_t> stream;
  std::string label;  // the file, as messages name it
};

Image read_image(const Manifest &manifest, const std::filesystem::path &folder, const std::string &key,
                 size_t longest_stream, const std::string &what, std::vector<std::filesystem::path> &files) {
  const ManifestEntry &entry = manifest.required(key);
  const std::filesystem::path path = folder / entry.value;
  const std::string label = path.string();
  const std::string content =
      read_package_file(path, manifest.where(entry), longest_image_file(longest_stream), what);
  files.push_back(path);
  return {check_record_stream(read_records(content, label), label), label};
}

std::array<size_t, kChunkCount> even_chunks(size_t total) {
  std::array<size_t, kChunkCount> lengths;
  // The first total % 6 chunks take one byte more: 100 bytes give 17, 17, 17, 17, 16, 16. A total
  // of 6 to 393210 keeps each length within 1 to 65535.
  for (size_t i = 0; i < kChunkCount; ++i) lengths[i] = total / kChunkCount + (i < total % kChunkCount ? 1 : 0);
  return lengths;
}

std::array<size_t, kChunkCount> given_chunks(const Manifest &manifest, size_t total) {
  const ManifestEntry &entry = manifest.required("modem_code_chunks");
  const std::string form = "modem_code_chunks: six lengths of 1 to 65535 bytes that add up to the modem code's " +
                           std::to_string(total) + " expected";
  std::istringstream words(entry.value);
  std::vector<size_t> lengths;
  for (std::string word; words >> word;) {
    // Five digits at most keep std::stoul from overflowing; 99999 still passes here and is turned
    // down by the range test below.
    if (word.empty() || word.size() > 5 || !std::all_of(word.begin(), word.end(), ::isdigit)) {
      throw PackageError(manifest.where(entry), form + ", got \"" + word + "\"");
    }
    lengths.push_back(std::stoul(word));
  }
  size_t sum = 0;
  for (size_t length : lengths) sum += length;
  const bool in_range = std::all_of(lengths.begin(), lengths.end(),
                                    [](size_t length) { return length >= 1 && length <= kLongestChunk; });
  // The count must be right before the copy below, which fills an array of exactly six.
  if (lengths.size() != kChunkCount || !in_range || sum != total) {
    throw PackageError(manifest.where(entry), form);
  }
  std::array<size_t, kChunkCount> out;
  std::copy(lengths.begin(), lengths.end(), out.begin());
  return out;
}

}  // namespace

FirmwarePackage read_firmware_package(const std::filesystem::path &folder) {
  const std::filesystem::path manifest_path = folder / "firmware.txt";
  const Manifest manifest(
      read_package_file(manifest_path, manifest_path.string(), kLongestManifest, "a manifest"),
      manifest_path.string());

  FirmwarePackage package;
  package.files.push_back(manifest_path);
  if (manifest.has("name")) package.name = host::terminal_text(manifest.required("name").value);
  package.attention = fixed<10>(manifest.bytes("attention", 10));
  package.answers = fixed<3>(manifest.bytes("answers", 3, true));
  package.loader_guard = fixed<2>(manifest.bytes("loader_guard", 2));
  package.modem_code_guard = fixed<2>(manifest.bytes("modem_code_guard", 2));

  const Image loader = read_image(manifest, folder, "loader", kLongestLoader, "a loader image", package.files);
  if (loader.stream.size() > kLongestLoader) {
    throw PackageError(loader.label, "the loader is " + std::to_string(loader.stream.size()) +
                                         " bytes, more than the 65535 that fit");
  }
  const Image code = read_image(manifest, folder, "modem_code", kLongestModemCode, "a modem code image", package.files);
  if (code.stream.size() < kChunkCount || code.stream.size() > kLongestModemCode) {
    throw PackageError(code.label, "the modem code is " + std::to_string(code.stream.size()) +
                                       " bytes; it must be 6 to 393210 (six chunks of 1 to 65535)");
  }
  package.loader = loader.stream;
  package.modem_code = code.stream;
  package.chunk_lengths = manifest.has("modem_code_chunks") ? given_chunks(manifest, code.stream.size())
                                                            : even_chunks(code.stream.size());
  return package;
}

// The CRC starts at 0xFFFF, which is also the result for an empty stream; nothing is inverted at
// the end.
uint16_t stream_crc(const std::vector<uint8_t> &stream) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : stream) crc = crc16_step(crc, byte);
  return crc;
}

}  // namespace package
