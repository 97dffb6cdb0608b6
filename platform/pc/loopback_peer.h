// A peer that echoes every byte it receives, at the rate it came.
#ifndef FWX_PC_LOOPBACK_PEER_H
#define FWX_PC_LOOPBACK_PEER_H

#include <cstdint>

#include "platform/pc/line.h"
#include "platform/pc/scheduled_bytes.h"

namespace pc {

class LoopbackPeer : public Peer {
 public:
  // The echo starts as the byte's stop bit ends, and never overlaps the echo before.
  void receive(uint8_t byte, uint32_t bit_rate, Picos at) override { echoes_.add(&byte, 1, bit_rate, at); }
  Picos next_event() const override { return echoes_.next_event(); }
  void advance(Picos now, LineSink &sink) override { echoes_.deliver(now, sink); }

 private:
  ScheduledBytes echoes_;
};

}  // namespace pc

#endif
