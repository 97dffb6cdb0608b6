/*
 * Logs received bytes and line states in order of arrival, and leaves the timing of sent bytes to
 * a ScheduledBytes queue.
 */
#include "tests/support/scripted_peer.h"

namespace pc {

// Only queues: the bytes go out through advance(), so emulated time has to run first.
void ScriptedPeer::send(const std::vector<uint8_t> &bytes, uint32_t bit_rate, line::Picos start) {
  outgoing_.add(bytes.data(), bytes.size(), bit_rate, start);
}

std::vector<uint8_t> ScriptedPeer::received_values() const {
  std::vector<uint8_t> values;
  for (const Byte &b : received_) values.push_back(b.value);
  return values;
}

void ScriptedPeer::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  received_.push_back({byte, bit_rate, at});
}

void ScriptedPeer::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) {
  line_states_.push_back({bit_rate, dtr, rts, at});
}

}  // namespace pc
