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

// ImageChunkTable, LoaderImage, LoaderImageLength and FirmwarePackageName (for
// the texts of the host programs; empty when the package gives none):
// constants where the program carries its package, variables where a host
// installs one at run time.
#include "firmware/package_symbols.h"

#endif
