/*
 * Passes scan codes from a ring to a one-byte output, keeping the interrupt line raised while it
 * is unread.
 */
#include "platform/pc/keyboard_controller.h"

namespace pc {

void KeyboardController::press(uint8_t scan_code) {
  if (!full_) {
    load(scan_code);
  } else if (queue_count_ < kQueue) {  // a full keyboard buffer drops the key
    queue_[(queue_head_ + queue_count_++) % kQueue] = scan_code;
  }
}

uint8_t KeyboardController::read_data() {
  uint8_t value = output_;
  // With nothing new loaded, the last code is read again.
  if (!full_) return value;
  full_ = false;
  // Lowered first, so load() raises it anew.
  pic_.set_line(kIrq, source_, false);
  if (queue_count_ > 0) {
    uint8_t next = queue_[queue_head_];
    queue_head_ = (queue_head_ + 1) % kQueue;
    --queue_count_;
    load(next);
  }
  return value;
}

void KeyboardController::load(uint8_t code) {
  output_ = code;
  full_ = true;
  pic_.set_line(kIrq, source_, true);
}

}  // namespace pc
