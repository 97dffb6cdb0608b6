/*
 * Records each call in the trace before forwarding it, and stands in as the wrapped peer's sink so
 * that incoming bytes pass through arrive() too.
 */
#include "line/host/traced_peer.h"

namespace host {

void TracedPeer::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  trace_.byte(TraceDirection::ToModem, byte, bit_rate, at);
  peer_.receive(byte, bit_rate, at);
}

void TracedPeer::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) {
  trace_.rate(bit_rate, at);
  trace_.modem_lines(dtr, rts, at);
  peer_.line_state(bit_rate, dtr, rts, at);
}

void TracedPeer::advance(line::Picos now, line::LineSink &sink) {
  // Must be set before the peer runs, since arrive() dereferences it.
  sink_ = &sink;
  peer_.advance(now, *this);
}

void TracedPeer::arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  trace_.byte(TraceDirection::FromModem, byte, bit_rate, at);
  sink_->arrive(byte, bit_rate, at);
}

}  // namespace host
