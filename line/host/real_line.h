// A real line on the emulated UART: what the UART shifts out goes to the
// wire at the character time, at the rate the program set; what the wire
// brings enters the UART one character time apart, at the UART's current
// rate (the adapter received it at that rate).
#ifndef FWX_HOST_REAL_LINE_H
#define FWX_HOST_REAL_LINE_H

#include <functional>
#include <string>

#include "line/host/telnet_peer_hint.h"
#include "line/host/wire.h"
#include "line/peer.h"

namespace host {

class RealLine : public line::Peer {
 public:
  RealLine(int fd, WireKind kind, std::unique_ptr<Rfc2217Port> com_port = nullptr);

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override;
  line::Picos ready_for_byte(line::Picos now) override;
  line::Picos next_event() const override { return wire_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override;
  // The descriptor the idle hook wakes on.
  int fd() const { return wire_.fd(); }
  bool takes_bursts() const { return wire_.takes_bursts(); }
  const Rfc2217Port *com_port() const { return wire_.com_port(); }

  // Bytes due together wait up to `window` to go in one write (see
  // Wire::gather_writes); write_due lets them go before the caller sleeps.
  void gather_writes(line::Picos window) { wire_.gather_writes(window); }
  void write_due(line::Picos now);

  // Asked before each byte goes out: whether XON and XOFF are the program's
  // flow control just now (see Wire::set_xon_xoff).
  void watch_flow_control(std::function<bool()> xon_xoff_in_use) {
    xon_xoff_in_use_ = std::move(xon_xoff_in_use);
  }
  // Takes in what the descriptor holds; the idle hook calls it when woken.
  void pump(line::Picos now);
  // Writes what is still queued and closes the line (see Wire::finish).
  void finish() { wire_.finish(); }

  // Called once, the moment the line ends for good (the far end closed, the
  // device went away), with the reason and the time.
  using LostHandler = std::function<void(const std::string &reason, line::Picos at)>;
  void on_lost(LostHandler handler) { on_lost_ = std::move(handler); }

 private:
  void notice_lost(line::Picos at);

  TelnetPeerHint telnet_hint_;
  Wire wire_;
  LostHandler on_lost_;
  std::function<bool()> xon_xoff_in_use_;
  bool lost_told_ = false;
};

}  // namespace host

#endif
