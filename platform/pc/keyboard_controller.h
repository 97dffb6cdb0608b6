// The keyboard controller: data port 0x60, status port 0x64, IRQ 1. It holds
// one scan code at a time in its output buffer; the next is loaded, raising
// IRQ 1 again, once the previous has been read.
#ifndef FWX_PC_KEYBOARD_CONTROLLER_H
#define FWX_PC_KEYBOARD_CONTROLLER_H

#include <cstddef>
#include <cstdint>

#include "platform/pc/pic8259.h"

namespace pc {

class KeyboardController {
 public:
  static constexpr uint16_t kDataPort = 0x60;
  static constexpr uint16_t kStatusPort = 0x64;
  static constexpr uint8_t kIrq = 1;
  // Status register bits.
  static constexpr uint8_t kStatusOutputFull = 0x01;  // a scan code waits at the data port
  static constexpr uint8_t kStatusSystem = 0x04;      // self-test passed
  static constexpr uint8_t kStatusUnlocked = 0x10;    // keyboard not inhibited

  KeyboardController(Pic8259 &pic, uint32_t source) : pic_(pic), source_(source) {}

  void press(uint8_t scan_code);  // a code from the keyboard
  uint8_t read_data();
  uint8_t read_status() const {
    return kStatusSystem | kStatusUnlocked | (full_ ? kStatusOutputFull : 0);
  }

 private:
  void load(uint8_t code);

  Pic8259 &pic_;
  const uint32_t source_;
  uint8_t output_ = 0;
  bool full_ = false;
  // The keyboard's own buffer of codes waiting for the controller.
  static constexpr size_t kQueue = 64;
  uint8_t queue_[kQueue] = {};
  size_t queue_head_ = 0;
  size_t queue_count_ = 0;
};

}  // namespace pc

#endif
