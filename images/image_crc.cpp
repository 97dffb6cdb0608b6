/*
 * Runs one CRC through the carried chunks in order: each walk starts from the value the last one
 * returned, so chunk boundaries leave no mark and a zero length changes nothing.
 */
#include "images/images.h"

#ifndef FWX_MACHINE_WALKS_IMAGE_CRC
uint16_t image_crc16(ImageRef block, uint16_t length, uint16_t crc) {
  const ImageBase base = image_base(block);
  for (uint16_t offset = 0; offset != length; ++offset) crc = crc16_step(crc, image_read_byte(base, offset));
  return crc;
}
#endif

uint16_t chunks_crc(const ImageRef *chunks, const uint16_t *lengths, uint8_t count) {
  uint16_t crc = CrcInitialValue;
  for (uint8_t i = 0; i < count; ++i) crc = image_crc16(chunks[i], lengths[i], crc);
  return crc;
}

uint16_t image_crc(void) { return chunks_crc(ImageChunkTable.chunk, ImageChunkTable.length, IMAGE_CHUNK_COUNT); }
