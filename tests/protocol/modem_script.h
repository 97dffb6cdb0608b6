// A scripted modem: each step waits for what the downloader sends and then
// answers with bytes at the rates a real modem would use.
#ifndef FWX_TESTS_PROTOCOL_MODEM_SCRIPT_H
#define FWX_TESTS_PROTOCOL_MODEM_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "line/peer.h"
#include "platform/pc/machine.h"
#include "tests/support/scripted_peer.h"

namespace fwx_test {

// One period of the PC timer tick.
constexpr line::Picos kTickTime = line::tick_time(1);
constexpr line::Picos kMillisecond = line::kPicosPerSecond / 1000;

struct Send {
  std::vector<uint8_t> bytes;
  uint32_t bit_rate;
  line::Picos delay = 0;  // after the trigger's last byte, or after the send before
};

class ModemScript : public pc::ScriptedPeer {
 public:
  // When the bytes received since the previous step end with `trigger`.
  ModemScript &after(std::vector<uint8_t> trigger, std::vector<Send> sends) {
    steps_.push_back({std::move(trigger), std::nullopt, std::move(sends)});
    return *this;
  }
  // When `count` bytes have been received in all.
  ModemScript &after_count(size_t count, std::vector<Send> sends) {
    steps_.push_back({{}, count, std::move(sends)});
    return *this;
  }

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override {
    pc::ScriptedPeer::receive(byte, bit_rate, at);
    while (next_ < steps_.size() && triggered(steps_[next_])) {
      line::Picos start = at;
      for (const Send &s : steps_[next_].sends) {
        start += s.delay;
        send(s.bytes, s.bit_rate, start);
        start += s.bytes.size() * line::byte_time(s.bit_rate);
      }
      ++next_;
      step_start_ = received().size();
    }
  }

 private:
  struct Step {
    std::vector<uint8_t> trigger;
    std::optional<size_t> count;
    std::vector<Send> sends;
  };

  bool triggered(const Step &step) const {
    const auto &got = received();
    if (step.count) return got.size() >= *step.count;
    if (got.size() < step_start_ + step.trigger.size()) return false;
    size_t from = got.size() - step.trigger.size();
    for (size_t i = 0; i < step.trigger.size(); ++i) {
      if (got[from + i].value != step.trigger[i]) return false;
    }
    return true;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t step_start_ = 0;
};

}  // namespace fwx_test

#endif
