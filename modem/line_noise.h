// Seeded corruption of line bytes: single bit errors at a rate in bytes per
// million, the same on every run with the same seed.
#ifndef FWX_MODEM_LINE_NOISE_H
#define FWX_MODEM_LINE_NOISE_H

#include <cstdint>

namespace modem {

class LineNoise {
 public:
  LineNoise(uint32_t bytes_per_million, uint64_t seed) : rate_(bytes_per_million), state_(seed) {}

  uint8_t pass(uint8_t byte) {
    if (rate_ == 0 || next() % 1'000'000 >= rate_) return byte;
    return static_cast<uint8_t>(byte ^ (1u << (next() % 8)));
  }

 private:
  // splitmix64
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint32_t rate_;
  uint64_t state_;
};

}  // namespace modem

#endif
