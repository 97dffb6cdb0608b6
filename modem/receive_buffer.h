// The modem's receive buffer in front of its flash programmer, which takes
// bytes out one at a time at a fixed pace. Its level decides XON and XOFF.
#ifndef FWX_MODEM_RECEIVE_BUFFER_H
#define FWX_MODEM_RECEIVE_BUFFER_H

#include <algorithm>
#include <cstddef>

#include "line/peer.h"

namespace modem {

class ReceiveBuffer {
 public:
  static constexpr size_t kCapacity = 512;
  static constexpr size_t kStopLevel = kCapacity * 3 / 4;  // XOFF when it fills to here
  static constexpr size_t kGoLevel = kCapacity / 4;        // XON when it drains to here
  static constexpr uint32_t kFlashBytesPerSecond = 8192;
  static constexpr line::Picos kFlashByteTime = line::kPicosPerSecond / kFlashBytesPerSecond;

  // `per_byte`: how long the programmer takes for one byte. Unbounded: the
  // programmer keeps up with any line, nothing waits and nothing is lost.
  static ReceiveBuffer bounded(line::Picos per_byte) { return ReceiveBuffer(per_byte); }
  static ReceiveBuffer unbounded() { return ReceiveBuffer(0); }

  // At least n bytes wait to be programmed at `now`: a byte-time comparison.
  bool holds_at_least(size_t n, line::Picos now) const {
    if (n == 0) return true;
    return per_byte_ != 0 && programmed_at_ > now && programmed_at_ - now > (n - 1) * per_byte_;
  }

  // False when the buffer is full and the byte is lost, as in a UART overrun.
  bool take(line::Picos now) {
    if (per_byte_ == 0) return true;
    if (holds_at_least(kCapacity, now)) return false;
    programmed_at_ = std::max(programmed_at_, now) + per_byte_;
    return true;
  }

  // When the level will have fallen to `level` (at once if it already has).
  line::Picos drained_to(size_t level) const {
    line::Picos rest = level * per_byte_;
    return programmed_at_ > rest ? programmed_at_ - rest : 0;
  }

 private:
  explicit ReceiveBuffer(line::Picos per_byte) : per_byte_(per_byte) {}

  line::Picos per_byte_;
  line::Picos programmed_at_ = 0;  // when the last byte taken is in flash
};

}  // namespace modem

#endif
