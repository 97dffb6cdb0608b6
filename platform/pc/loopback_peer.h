// A peer that echoes every byte it receives, at the rate it came.
#ifndef FWX_PC_LOOPBACK_PEER_H
#define FWX_PC_LOOPBACK_PEER_H

#include <cstdint>
#include <deque>

#include "platform/pc/line.h"

namespace pc {

class LoopbackPeer : public Peer {
 public:
  void receive(uint8_t byte, uint32_t bit_rate, Picos at) override;
  Picos next_event() const override { return echoes_.empty() ? kNever : echoes_.front().at; }
  void advance(Picos now, LineSink &sink) override;

 private:
  struct Echo {
    uint8_t byte;
    uint32_t bit_rate;
    Picos at;
  };
  std::deque<Echo> echoes_;
  Picos last_end_ = 0;
};

}  // namespace pc

#endif
