// A peer that records every byte it receives (with rate and time) and sends
// the bytes a test queues, at a given rate, optionally from a given time.
#ifndef FWX_PC_SCRIPTED_PEER_H
#define FWX_PC_SCRIPTED_PEER_H

#include <cstdint>
#include <vector>

#include "line/peer.h"
#include "tests/support/scheduled_bytes.h"

namespace pc {

class ScriptedPeer : public line::Peer {
 public:
  struct Byte {
    uint8_t value;
    uint32_t bit_rate;
    line::Picos at;  // end of the stop bit
  };
  struct LineState {
    uint32_t bit_rate;
    bool dtr;
    bool rts;
    line::Picos at;
  };

  // Back to back at `bit_rate`, the first starting at `start` or when the
  // bytes queued before have gone, whichever is later.
  void send(const std::vector<uint8_t> &bytes, uint32_t bit_rate, line::Picos start = 0);

  const std::vector<Byte> &received() const { return received_; }
  std::vector<uint8_t> received_values() const;
  const std::vector<LineState> &line_states() const { return line_states_; }
  uint32_t line_bit_rate() const { return line_states_.empty() ? 0 : line_states_.back().bit_rate; }
  bool sending() const { return !outgoing_.empty(); }

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override;
  line::Picos next_event() const override { return outgoing_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override { outgoing_.deliver(now, sink); }

 private:
  ScheduledBytes outgoing_;
  std::vector<Byte> received_;
  std::vector<LineState> line_states_;
};

}  // namespace pc

#endif
