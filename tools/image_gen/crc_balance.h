// Chooses the value of one header word so that an image's record stream has
// a given CRC-16/MCRF4XX, keeping its record's checksum right.
#ifndef FWX_TOOLS_IMAGE_GEN_CRC_BALANCE_H
#define FWX_TOOLS_IMAGE_GEN_CRC_BALANCE_H

#include <cstddef>
#include <cstdint>

#include "image_model.h"

uint16_t stream_crc(const Bytes &bytes);

// Writes the two bytes at `offset` of the segment; false when no pair of
// values gives `target` (the checksum byte changes with them, so not every
// target is reachable from every record).
bool balance_crc(ImageModel &model, size_t segment, uint16_t offset, uint16_t target);

#endif
