// A real line on the emulated UART: what the UART shifts out goes to the
// wire at the character time, at the rate the program set; what the wire
// brings enters the UART one character time apart, at the line's current
// rate (the adapter received it at that rate).
#ifndef FWX_HOST_REAL_LINE_H
#define FWX_HOST_REAL_LINE_H

#include <functional>
#include <memory>
#include <string>

#include "line/line_device.h"
#include "line/paced_wire.h"
#include "line/peer.h"

namespace host {

class RealLine : public line::Peer {
 public:
  explicit RealLine(std::unique_ptr<line::LineDevice> device);

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) override;
  line::Picos ready_for_byte(line::Picos now) override { return wire_.ready_for_byte(now); }
  line::Picos next_event() const override { return wire_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override;
  // The descriptor the idle hook wakes on; -1 once lost.
  int fd() const { return device_->descriptor(); }
  bool takes_bursts() const { return wire_.takes_bursts(); }
  const line::LineDevice &device() const { return *device_; }

  // Bytes due together wait up to `window` to go in one write (see
  // PacedWire::gather_writes); write_due lets them go before the caller sleeps.
  void gather_writes(line::Picos window) { wire_.gather_writes(window); }
  void write_due(line::Picos now);

  // Asked before each byte goes out: whether XON and XOFF are the program's
  // flow control just now (see LineDevice::set_xon_xoff).
  void watch_flow_control(std::function<bool()> xon_xoff_in_use) {
    xon_xoff_in_use_ = std::move(xon_xoff_in_use);
  }
  // Takes in what the descriptor holds; the idle hook calls it when woken.
  void pump(line::Picos now);
  // The way out, after the run: what is queued is written at once and has
  // left (for a second at most), then the line is closed.
  void finish(line::Picos now);

  // Called once, the moment the line ends for good (the far end closed, the
  // device went away), with the reason and the time.
  using LostHandler = std::function<void(const std::string &reason, line::Picos at)>;
  void on_lost(LostHandler handler) { on_lost_ = std::move(handler); }

 private:
  void notice_lost(line::Picos at);

  std::unique_ptr<line::LineDevice> device_;
  line::PacedWire wire_;
  LostHandler on_lost_;
  std::function<bool()> xon_xoff_in_use_;
  bool lost_told_ = false;
};

}  // namespace host

#endif
