// The images the downloader carries, as the modem knows them: to check what
// it received and what its flash holds.
#ifndef FWX_MODEM_CARRIED_IMAGES_H
#define FWX_MODEM_CARRIED_IMAGES_H

#include <cstdint>
#include <vector>

#include "modem/scenario.h"

namespace modem {

// The carried image of a phase as one stream, chunks joined in order.
std::vector<uint8_t> carried_stream(Phase phase);

// CRC-16/MCRF4XX, the check the modem makes over each image it receives:
// start from kCrcStart and fold in every byte.
constexpr uint16_t kCrcStart = 0xFFFF;
uint16_t crc16_step(uint16_t crc, uint8_t byte);

}  // namespace modem

#endif
