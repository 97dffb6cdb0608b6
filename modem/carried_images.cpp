#include "modem/carried_images.h"

#include "images/image_data.h"
#include "modem/record_parser.h"

namespace modem {

std::vector<uint8_t> carried_stream(Phase phase) {
  std::vector<uint8_t> stream;
  auto append = [&stream](ImageRef chunk, uint16_t length) {
    for (uint16_t offset = 0; offset != length; ++offset) stream.push_back(image_byte(chunk, offset));
  };
  if (phase == Phase::Loader) {
    append(LoaderImage, LoaderImageLength);
  } else {
    for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) append(ImageChunkTable.chunk[i], ImageChunkTable.length[i]);
  }
  return stream;
}

uint16_t carried_crc(Phase phase) {
  auto crc_of = [](Phase which) {
    uint16_t crc = kCrcStart;
    for (uint8_t byte : carried_stream(which)) crc = crc16_step(crc, byte);
    return crc;
  };
  static const uint16_t loader = crc_of(Phase::Loader);
  static const uint16_t code = crc_of(Phase::Code);
  return phase == Phase::Loader ? loader : code;
}

const MemoryImage &carried_modem_code_flash() {
  static const MemoryImage flash = [] {
    MemoryImage memory;
    RecordParser parser;
    for (uint8_t byte : carried_stream(Phase::Code)) parser.feed(byte, memory);
    return memory;
  }();
  return flash;
}

// Bit by bit, the way the modem's firmware checks it: reflected, polynomial
// 0x8408.
uint16_t crc16_step(uint16_t crc, uint8_t byte) {
  crc ^= byte;
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
  return crc;
}

}  // namespace modem
