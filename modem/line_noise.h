// Seeded corruption of line bytes: single bit errors at a rate in bytes per
// million, the same on every run with the same seed.
#ifndef FWX_MODEM_LINE_NOISE_H
#define FWX_MODEM_LINE_NOISE_H

#include <cstdint>

#include "random/prng.h"

namespace modem {

class LineNoise {
 public:
  LineNoise(uint32_t bytes_per_million, uint64_t seed) : rate_(bytes_per_million), prng_(seed) {}

  uint8_t pass(uint8_t byte) {
    if (rate_ == 0 || prng_.below(1'000'000) >= rate_) return byte;
    return static_cast<uint8_t>(byte ^ (1u << prng_.below(8)));
  }

 private:
  uint32_t rate_;
  Prng prng_;
};

}  // namespace modem

#endif
