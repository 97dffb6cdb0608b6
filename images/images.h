// The two firmware images carried as constant data, and the start-up check.
#ifndef FWX_IMAGES_IMAGES_H
#define FWX_IMAGES_IMAGES_H

#include <stdint.h>

#include "platform/platform.h"

enum { IMAGE_CHUNK_COUNT = 6 };

struct ImageChunkTableRecord {
  ImageRef chunk[IMAGE_CHUNK_COUNT];  // first byte of each chunk, in stream order
  uint16_t length[IMAGE_CHUNK_COUNT];
};

extern const ImageChunkTableRecord ImageChunkTable;
extern const ImageRef LoaderImage;
extern const uint16_t LoaderImageLength;

// CRC-16/MCRF4XX of the carried modem code.
const uint16_t ExpectedImageCrc = 0xEED1;

// The accumulator that crc16_update folds bytes into.
const uint16_t CrcInitialValue = 0xFFFF;
extern uint16_t CrcAccumulator;

void crc16_update(uint8_t byte);
uint16_t image_crc(void);
// The CRC of chunks walked as one stream, in order; image_crc is this over
// ImageChunkTable.
uint16_t chunks_crc(const ImageRef *chunks, const uint16_t *lengths, uint8_t count);

#endif
