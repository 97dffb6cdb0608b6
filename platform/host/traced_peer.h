// Any line peer (the simulated modem, a serial device, a TCP or RFC 2217
// connection) with every byte, rate and DTR/RTS change on its way written
// to a trace; what passes is left as it was.
#ifndef FWX_HOST_TRACED_PEER_H
#define FWX_HOST_TRACED_PEER_H

#include "platform/host/line_trace.h"
#include "platform/pc/line.h"

namespace host {

class TracedPeer final : public pc::Peer, private pc::LineSink {
 public:
  TracedPeer(pc::Peer &peer, LineTrace &trace) : peer_(peer), trace_(trace) {}

  void receive(uint8_t byte, uint32_t bit_rate, pc::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, pc::Picos at) override;
  pc::Picos next_event() const override { return peer_.next_event(); }
  void advance(pc::Picos now, pc::LineSink &sink) override;

 private:
  void arrive(uint8_t byte, uint32_t bit_rate, pc::Picos at) override;

  pc::Peer &peer_;
  LineTrace &trace_;
  pc::LineSink *sink_ = nullptr;
};

}  // namespace host

#endif
