// Any line peer (the simulated modem, a serial device, a TCP or RFC 2217
// connection) with every byte, rate and DTR/RTS change on its way written
// to a trace; what passes is left as it was.
#ifndef FWX_HOST_TRACED_PEER_H
#define FWX_HOST_TRACED_PEER_H

#include "line/host/line_trace.h"
#include "line/peer.h"

namespace host {

class TracedPeer final : public line::Peer, private line::LineSink {
 public:
  TracedPeer(line::Peer &peer, LineTrace &trace) : peer_(peer), trace_(trace) {}

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override;
  line::Picos ready_for_byte(line::Picos now) override { return peer_.ready_for_byte(now); }
  line::Picos next_event() const override { return peer_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override;

 private:
  void arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;

  line::Peer &peer_;
  LineTrace &trace_;
  line::LineSink *sink_ = nullptr;
};

}  // namespace host

#endif
