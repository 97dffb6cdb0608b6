// How many bytes of each image left on the line: the bytes the UART puts on
// it while the core streams an image, of which only those that also left
// the line's device count (a real line may still hold some, or drop them
// once it is lost). Sits between the UART and the line, and passes
// everything through as it is.
#ifndef FWX_PROGRAMS_FWX_SENT_IMAGE_BYTES_H
#define FWX_PROGRAMS_FWX_SENT_IMAGE_BYTES_H

#include <cstdint>
#include <functional>

#include "line/peer.h"
#include "protocol/download_record.h"

namespace host {

class SentImageBytes final : public line::Peer {
 public:
  // `left_on_line`: how many of the bytes passed on have left so far; none
  // given: every byte passed on has (the simulated modem takes each at once).
  explicit SentImageBytes(line::Peer &line, std::function<uint64_t()> left_on_line = nullptr)
      : line_(line), left_on_line_(std::move(left_on_line)) {}

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override {
    line_.line_state(bit_rate, dtr, rts, at);
  }
  line::Picos ready_for_byte(line::Picos now) override { return line_.ready_for_byte(now); }
  line::Picos next_event() const override { return line_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override { line_.advance(now, sink); }

  uint32_t of(ImageKind image) const;

 private:
  // One image's stream: its bytes are passed on one after the other.
  struct Stream {
    uint64_t first = 0;  // the place of its first byte among all passed on
    uint64_t count = 0;
  };

  line::Peer &line_;
  std::function<uint64_t()> left_on_line_;
  uint64_t passed_on_ = 0;
  Stream streams_[IMAGE_KINDS];
};

}  // namespace host

#endif
