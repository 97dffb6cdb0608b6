// The modem's 1 MiB address space as the record streams fill it: what each
// byte holds and whether a record wrote it.
#ifndef FWX_MODEM_MEMORY_IMAGE_H
#define FWX_MODEM_MEMORY_IMAGE_H

#include <cstdint>
#include <vector>

namespace modem {

class MemoryImage {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  static constexpr uint8_t kErased = 0xFF;

  MemoryImage() : bytes_(kSize, kErased), written_(kSize, false) {}

  // Addresses wrap at 1 MiB, as real-mode segment arithmetic does.
  void write(uint32_t linear, uint8_t value) {
    bytes_[linear % kSize] = value;
    written_[linear % kSize] = true;
  }
  void erase() {
    bytes_.assign(kSize, kErased);
    written_.assign(kSize, false);
  }

  bool operator==(const MemoryImage &) const = default;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<bool> written_;
};

}  // namespace modem

#endif
