// SplitMix64: our own generator, so that every machine and every standard
// library draws the same numbers from the same seed (the images' bytes, the
// simulated line's noise).
#ifndef FWX_RANDOM_PRNG_H
#define FWX_RANDOM_PRNG_H

#include <cstdint>

class Prng {
 public:
  explicit Prng(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint16_t word() { return uint16_t(next()); }
  // Uniform enough in [0, n) for content generation.
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }
  uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }

 private:
  uint64_t state_;
};

#endif
