#include "modem/carried_images.h"

#include <array>

#include "images/image_data.h"

namespace modem {

std::vector<uint8_t> carried_stream(Phase phase) {
  std::vector<uint8_t> stream;
  auto append = [&stream](ImageRef chunk, uint16_t length) {
    stream.insert(stream.end(), chunk, chunk + length);
  };
  if (phase == Phase::Loader) {
    append(LoaderImage, LoaderImageLength);
  } else {
    for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) append(ImageChunkTable.chunk[i], ImageChunkTable.length[i]);
  }
  return stream;
}

namespace {

// The modem's firmware checks bit by bit, reflected, polynomial 0x8408; the
// table holds those eight steps for each byte value.
constexpr std::array<uint16_t, 256> kCrcSteps = [] {
  std::array<uint16_t, 256> steps{};
  for (unsigned value = 0; value < 256; ++value) {
    uint16_t crc = uint16_t(value);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    steps[value] = crc;
  }
  return steps;
}();

}  // namespace

uint16_t crc16_step(uint16_t crc, uint8_t byte) { return uint16_t((crc >> 8) ^ kCrcSteps[(crc ^ byte) & 0xFF]); }

}  // namespace modem
