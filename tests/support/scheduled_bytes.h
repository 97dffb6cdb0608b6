// Bytes a peer has on their way to the UART: sent back to back, each handed
// over when its stop bit has ended.
#ifndef FWX_PC_SCHEDULED_BYTES_H
#define FWX_PC_SCHEDULED_BYTES_H

#include <cstddef>
#include <cstdint>
#include <deque>

#include "line/peer.h"

namespace pc {

class ScheduledBytes {
 public:
  // At `bit_rate`, the first starting at `start` or when the bytes added
  // before have gone, whichever is later.
  void add(const uint8_t *bytes, size_t count, uint32_t bit_rate, line::Picos start);
  bool empty() const { return queue_.empty(); }
  line::Picos next_event() const { return queue_.empty() ? line::kNever : queue_.front().at; }
  // Every byte whose stop bit has ended by `now`, in order.
  void deliver(line::Picos now, line::LineSink &sink);

 private:
  struct Byte {
    uint8_t value;
    uint32_t bit_rate;
    line::Picos at;  // end of the stop bit
  };
  std::deque<Byte> queue_;
  line::Picos last_end_ = 0;
};

}  // namespace pc

#endif
