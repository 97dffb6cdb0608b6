#include "platform/pc/loopback_peer.h"

#include <algorithm>

namespace pc {

// The echo starts as the byte's stop bit ends, and never overlaps the echo before.
void LoopbackPeer::receive(uint8_t byte, uint32_t bit_rate, Picos at) {
  last_end_ = std::max(at, last_end_) + byte_time(bit_rate);
  echoes_.push_back({byte, bit_rate, last_end_});
}

void LoopbackPeer::advance(Picos now, LineSink &sink) {
  while (!echoes_.empty() && echoes_.front().at <= now) {
    Echo echo = echoes_.front();
    echoes_.pop_front();
    sink.arrive(echo.byte, echo.bit_rate, echo.at);
  }
}

}  // namespace pc
