/*
 * Plays the far end of the serial line from a timed queue. send() schedules bytes, advance()
 * delivers those that are due to the sink, and receive() and line_state() log what comes the other
 * way with its time.
 */
#include "platform/pc/scripted_peer.h"

#include <algorithm>

namespace pc {

void ScriptedPeer::send(const std::vector<uint8_t> &bytes, uint32_t bit_rate, Picos start) {
  // Starting no earlier than the last scheduled byte keeps the queue in time order, which
  // advance() relies on when it looks only at the front.
  Picos at = std::max(start, last_scheduled_);
  for (uint8_t value : bytes) {
    at += byte_time(bit_rate);
    outgoing_.push_back({value, bit_rate, at});
  }
  last_scheduled_ = at;
}

std::vector<uint8_t> ScriptedPeer::received_values() const {
  std::vector<uint8_t> values;
  for (const Byte &b : received_) values.push_back(b.value);
  return values;
}

void ScriptedPeer::receive(uint8_t byte, uint32_t bit_rate, Picos at) {
  received_.push_back({byte, bit_rate, at});
}

void ScriptedPeer::line_state(uint32_t bit_rate, bool dtr, bool rts, Picos at) {
  line_states_.push_back({bit_rate, dtr, rts, at});
}

void ScriptedPeer::advance(Picos now, LineSink &sink) {
  while (!outgoing_.empty() && outgoing_.front().at <= now) {
    Byte b = outgoing_.front();
    outgoing_.pop_front();
    sink.arrive(b.value, b.bit_rate, b.at);
  }
}

}  // namespace pc
