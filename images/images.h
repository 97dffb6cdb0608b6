// The CRC of the carried images and the start-up check; the data itself is
// declared in images/image_data.h.
#ifndef FWX_IMAGES_IMAGES_H
#define FWX_IMAGES_IMAGES_H

#include <stdint.h>

#include "firmware/expected_image_crc.h"
#include "images/crc16_step.h"
#include "images/image_data.h"

// ExpectedImageCrc, the CRC-16/MCRF4XX of the carried modem code, comes with
// the firmware package.

// Where every CRC walk starts, folding bytes in with crc16_step.
const uint16_t CrcInitialValue = 0xFFFF;

uint16_t image_crc(void);
// The CRC of chunks walked as one stream, in order; image_crc is this over
// ImageChunkTable.
uint16_t chunks_crc(const ImageRef *chunks, const uint16_t *lengths, uint8_t count);

#endif
