// The modem's 1 MiB address space as the record streams fill it: what each
// byte holds and whether a record wrote it.
#ifndef FWX_MODEM_MEMORY_IMAGE_H
#define FWX_MODEM_MEMORY_IMAGE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace modem {

// Only the span of addresses written since the last erase can differ from
// erased memory, so erasing and comparing cost that span, not the megabyte;
// the megabyte itself is taken at the first write.
class MemoryImage {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  static constexpr uint8_t kErased = 0xFF;

  // Addresses wrap at 1 MiB, as real-mode segment arithmetic does.
  void write(uint32_t linear, uint8_t value) {
    const uint32_t address = linear % kSize;
    if (bytes_.empty()) {
      bytes_.assign(kSize, kErased);
      written_.assign(kSize, 0);
    }
    bytes_[address] = value;
    written_[address] = 1;
    low_ = std::min(low_, address);
    high_ = std::max(high_, address + 1);
  }
  void erase() {
    if (low_ < high_) {
      std::fill(bytes_.begin() + low_, bytes_.begin() + high_, kErased);
      std::fill(written_.begin() + low_, written_.begin() + high_, 0);
    }
    low_ = kSize;
    high_ = 0;
  }

  bool operator==(const MemoryImage &other) const {
    if (low_ == other.low_ && high_ == other.high_) {
      return low_ >= high_ || (std::memcmp(&bytes_[low_], &other.bytes_[low_], high_ - low_) == 0 &&
                               std::memcmp(&written_[low_], &other.written_[low_], high_ - low_) == 0);
    }
    const uint32_t low = std::min(low_, other.low_), high = std::max(high_, other.high_);
    for (uint32_t address = low; address < high; ++address) {
      if (byte_at(address) != other.byte_at(address) || written_at(address) != other.written_at(address))
        return false;
    }
    return true;
  }

 private:
  bool in_span(uint32_t address) const { return address >= low_ && address < high_; }
  uint8_t byte_at(uint32_t address) const { return in_span(address) ? bytes_[address] : kErased; }
  bool written_at(uint32_t address) const { return in_span(address) && written_[address]; }

  std::vector<uint8_t> bytes_;    // empty until the first write
  std::vector<uint8_t> written_;  // 1 where a record wrote
  uint32_t low_ = kSize;          // the span written since the last erase
  uint32_t high_ = 0;
};

}  // namespace modem

#endif
