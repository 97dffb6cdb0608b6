// The web page's line: the emulated UART's far end is the page's port layer
// in JavaScript (a Web Serial port, or raw bytes over a WebSocket). Bytes the
// UART shifted out are handed to it when the page waits (the machine's real
// clock keeps them to the wall clock); bytes it brings enter one character
// time apart at the UART's rate, as the adapter's UART received them. The
// bit rate and DTR/RTS go to the port layer, which applies them to the port.
#ifndef FWX_LINE_WEB_PAGE_LINE_H
#define FWX_LINE_WEB_PAGE_LINE_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "line/peer.h"

namespace web {

class PageLine final : public line::Peer {
 public:
  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override;
  line::Picos ready_for_byte(line::Picos now) override;
  line::Picos next_event() const override;
  void advance(line::Picos now, line::LineSink &sink) override;

  // Hands the port layer what the UART sent since the last call; before the
  // page waits, and at the end of a run.
  void write_due();
  // Takes in what the port layer received, entering at `now`; after a wait.
  void pump(line::Picos now);

  // Called once, when the port layer says the port has gone.
  using LostHandler = std::function<void(const std::string &reason, line::Picos at)>;
  void on_lost(LostHandler handler) { on_lost_ = std::move(handler); }

 private:
  struct Stamped {
    uint8_t byte;
    line::Picos at;
  };

  std::vector<uint8_t> outgoing_;
  std::deque<Stamped> incoming_;
  line::Picos last_arrival_ = 0;
  uint32_t rate_ = 0;
  int dtr_ = -1, rts_ = -1;
  uint32_t backlog_ = 0;  // bytes the port layer still held after the last wait
  LostHandler on_lost_;
  bool lost_ = false;
};

}  // namespace web

#endif
