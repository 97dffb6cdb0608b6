// The simulated modem against the real downloader: the core on a freshly
// booted emulated PC in virtual time, the modem on its line behind a tap that
// logs both directions and can play a faulty line.
#ifndef FWX_TESTS_MODEM_CORE_ON_LINE_H
#define FWX_TESTS_MODEM_CORE_ON_LINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modem/carried_images.h"
#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "protocol/handshake.h"
#include "protocol/modem_constants.h"
#include "protocol/transmission.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/uart.h"
#include "tests/support/core_port.h"
#include "tests/support/download_chain.h"

namespace modem_test {

using modem::kTick;
using line::Picos;

// The images the run carries, each as one stream.
inline const std::vector<uint8_t> &loader() {
  static const auto stream = modem::carried_stream(modem::Phase::Loader);
  return stream;
}

inline const std::vector<uint8_t> &code() {
  static const auto stream = modem::carried_stream(modem::Phase::Code);
  return stream;
}

// A scenario the test means to be valid.
inline modem::Scenario scenario(const std::string &text) {
  auto parsed = modem::parse_scenario(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.scenario;
}

// A byte on the line as it left its sender.
struct Heard {
  uint8_t byte;
  uint32_t rate;
  Picos at;  // end of its stop bit
};

class Tap final : public line::Peer, private line::LineSink {
 public:
  explicit Tap(modem::Modem &modem) : modem_(modem) {}

  void receive(uint8_t byte, uint32_t bit_rate, Picos at) override {
    auto replaced = replacements.find(sent_.size());
    sent_.push_back({byte, bit_rate, at});
    modem_.receive(replaced == replacements.end() ? byte : replaced->second, bit_rate, at);
  }
  Picos next_event() const override { return modem_.next_event(); }
  void advance(Picos now, line::LineSink &sink) override {
    sink_ = &sink;
    modem_.advance(now, *this);
  }

  // What the PC sent and what the modem sent, in order.
  const std::vector<Heard> &sent() const { return sent_; }
  const std::vector<Heard> &heard() const { return heard_; }
  // The modem's bytes from `from` on, as text.
  std::string heard_text(size_t from) const {
    std::string text;
    for (size_t i = from; i < heard_.size(); ++i) text += static_cast<char>(heard_[i].byte);
    return text;
  }
  int xoffs() const { return xoffs_; }
  Picos longest_stop() const { return longest_stop_; }

  // The n-th byte from the PC reaches the modem as another.
  std::map<size_t, uint8_t> replacements;
  // A line that loses the modem's flow control on its way to the PC.
  bool drop_flow_control = false;

 private:
  void arrive(uint8_t byte, uint32_t rate, Picos at) override {
    heard_.push_back({byte, rate, at});
    if (byte == XOFF && !stopped_) stopped_at_ = at, ++xoffs_;
    if (byte == XON && stopped_) longest_stop_ = std::max(longest_stop_, at - stopped_at_);
    if (byte == XOFF || byte == XON) {
      stopped_ = byte == XOFF;
      if (drop_flow_control) return;
    }
    sink_->arrive(byte, rate, at);
  }

  modem::Modem &modem_;
  line::LineSink *sink_ = nullptr;
  std::vector<Heard> sent_;
  std::vector<Heard> heard_;
  bool stopped_ = false;
  Picos stopped_at_ = 0;
  Picos longest_stop_ = 0;
  int xoffs_ = 0;
};

// The serial port open at `rate` with the modem on the line, the run-wide
// state as the program starts.
class CoreOnLine {
 public:
  explicit CoreOnLine(const modem::Scenario &scenario = {}, uint32_t rate = 57600)
      : modem(scenario), tap(modem), machine_(pc::Machine::boot(pc::ClockMode::Virtual)) {
    machine_.attach_line(&tap);
    interrupts_enable();
    fwx_test::open_core_port(rate);
  }
  ~CoreOnLine() {
    serial_close();
    machine_.attach_line(nullptr);
  }
  CoreOnLine(const CoreOnLine &) = delete;
  CoreOnLine &operator=(const CoreOnLine &) = delete;

  // The run's whole download chain; the status the run would end with.
  int download() {
    fwx_test::run_download_chain();
    return run_status;
  }

  // One stream of other bytes than the carried image, with flow control on;
  // the core's result for it (0: sent in full).
  uint16_t stream(const std::vector<uint8_t> &bytes) {
    RunFlags.honour_xon_xoff = 1;
    const ImageRef chunk = bytes.data();
    const uint16_t length = uint16_t(bytes.size());
    return send_image_bytes(&chunk, &length, 1, false);
  }

  // Bytes to the modem through the core's ring, one at a time.
  void send(const std::string &text) {
    reply_from_ = tap.heard().size();
    for (char c : text) {
      serial_put(uint8_t(c));
      while (tx_pending() != 0) wait_pass();
    }
  }

  // Runs the line until the modem has been silent for `silence`; what it said
  // since the last send began.
  std::string reply(Picos silence = 18 * kTick) {
    for (size_t seen = tap.heard().size();; seen = tap.heard().size()) {
      machine_.run_for(silence);
      uint8_t drained;
      while (rx_dequeue(&drained)) {
      }
      if (tap.heard().size() == seen) break;
    }
    return tap.heard_text(reply_from_);
  }

  void wait(Picos duration) { machine_.run_for(duration); }
  Picos now() const { return machine_.now(); }

  modem::Modem modem;
  Tap tap;

 private:
  pc::Machine &machine_;
  size_t reply_from_ = 0;
};

}  // namespace modem_test

#endif
