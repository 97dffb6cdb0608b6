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

// The accumulator that crc16_update folds bytes into, with crc16_step.
const uint16_t CrcInitialValue = 0xFFFF;
extern uint16_t CrcAccumulator;
// Back to the values of program start, for a process that runs the core more than once.
void reset_crc16_state(void);

void crc16_update(uint8_t byte);
uint16_t image_crc(void);
// The CRC of chunks walked as one stream, in order; image_crc is this over
// ImageChunkTable.
uint16_t chunks_crc(const ImageRef *chunks, const uint16_t *lengths, uint8_t count);

#endif
