// The two firmware images as the generator writes them: data only, shared by
// the program that carries them and the simulated modem that checks them.
#ifndef FWX_IMAGES_IMAGE_DATA_H
#define FWX_IMAGES_IMAGE_DATA_H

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

#endif
