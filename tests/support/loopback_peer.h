// A peer that echoes every byte it receives, at the rate it came.
#ifndef FWX_PC_LOOPBACK_PEER_H
#define FWX_PC_LOOPBACK_PEER_H

#include <cstdint>

#include "line/peer.h"
#include "tests/support/scheduled_bytes.h"

namespace pc {

class LoopbackPeer : public line::Peer {
 public:
  // The echo starts as the byte's stop bit ends, and never overlaps the echo before.
  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override { echoes_.add(&byte, 1, bit_rate, at); }
  line::Picos next_event() const override { return echoes_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override { echoes_.deliver(now, sink); }

 private:
  ScheduledBytes echoes_;
};

}  // namespace pc

#endif
