#include "images/images.h"

uint16_t chunks_crc(const ImageRef *chunks, const uint16_t *lengths, uint8_t count) {
  // Reset here so that the result never depends on an earlier use.
  CrcAccumulator = CrcInitialValue;
  for (uint8_t i = 0; i < count; ++i) {
    for (uint16_t offset = 0; offset != lengths[i]; ++offset) crc16_update(image_byte(chunks[i], offset));
  }
  return CrcAccumulator;
}

uint16_t image_crc(void) { return chunks_crc(ImageChunkTable.chunk, ImageChunkTable.length, IMAGE_CHUNK_COUNT); }
