// A peer on the emulated line that sends what a test scripts and records
// what the UART shifts out.
#ifndef FWX_TESTS_SERIAL_SCRIPTED_PEER_H
#define FWX_TESTS_SERIAL_SCRIPTED_PEER_H

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/pc/line.h"

namespace fwx_test {

class ScriptedPeer : public pc::Peer {
 public:
  struct Byte {
    uint8_t value;
    uint32_t bit_rate;
    pc::Picos at;  // end of the stop bit
  };

  // Sends the bytes back to back at `bit_rate`, the first one starting at `start`.
  void send(const std::vector<uint8_t> &bytes, uint32_t bit_rate, pc::Picos start) {
    pc::Picos at = std::max(start, last_scheduled_);
    for (uint8_t value : bytes) {
      at += pc::byte_time(bit_rate);
      outgoing_.push_back({value, bit_rate, at});
    }
    last_scheduled_ = at;
  }

  const std::vector<Byte> &received() const { return received_; }
  std::vector<uint8_t> received_values() const {
    std::vector<uint8_t> values;
    for (const Byte &b : received_) values.push_back(b.value);
    return values;
  }
  uint32_t line_bit_rate() const { return line_bit_rate_; }
  bool sending() const { return !outgoing_.empty(); }

  void receive(uint8_t byte, uint32_t bit_rate, pc::Picos at) override {
    received_.push_back({byte, bit_rate, at});
  }
  void line_state(uint32_t bit_rate, bool, bool, pc::Picos) override { line_bit_rate_ = bit_rate; }
  pc::Picos next_event() const override {
    return outgoing_.empty() ? pc::kNever : outgoing_.front().at;
  }
  void advance(pc::Picos now, pc::LineSink &sink) override {
    while (!outgoing_.empty() && outgoing_.front().at <= now) {
      const Byte &b = outgoing_.front();
      sink.arrive(b.value, b.bit_rate, b.at);
      outgoing_.pop_front();
    }
  }

 private:
  std::deque<Byte> outgoing_;
  pc::Picos last_scheduled_ = 0;
  std::vector<Byte> received_;
  uint32_t line_bit_rate_ = 0;
};

}  // namespace fwx_test

#endif
