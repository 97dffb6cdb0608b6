// A line device on the emulated UART, paced like a serial wire: what the
// UART shifts out goes to the wire at the character time, at the rate the
// program set; what the wire brings enters the UART one character time
// apart, at the line's current rate (the adapter received it at that rate).
#ifndef FWX_LINE_DEVICE_LINE_H
#define FWX_LINE_DEVICE_LINE_H

#include <functional>
#include <memory>
#include <string>

#include "line/line_device.h"
#include "line/paced_wire.h"
#include "line/peer.h"

namespace line {

class DeviceLine : public Peer {
 public:
  explicit DeviceLine(std::unique_ptr<LineDevice> device);

  void receive(uint8_t byte, uint32_t bit_rate, Picos at) override;
  void line_state(uint32_t bit_rate, bool dtr, bool rts, Picos at) override;
  Picos ready_for_byte(Picos now) override;
  Picos next_event() const override { return wire_.next_event(); }
  void advance(Picos now, LineSink &sink) override;
  bool takes_bursts() const { return wire_.takes_bursts(); }
  const LineDevice &device() const { return *device_; }
  // What has left for the far end so far (see PacedWire::bytes_left).
  uint64_t bytes_left() const { return wire_.bytes_left(); }

  // Bytes due together wait up to `window` to go in one write (see
  // PacedWire::gather_writes); write_due lets them go before the caller sleeps.
  void gather_writes(Picos window) { wire_.gather_writes(window); }
  void write_due(Picos now);

  // Asked before each byte goes out: whether XON and XOFF are the program's
  // flow control just now (see PacedWire::set_xon_xoff).
  void watch_flow_control(std::function<bool()> xon_xoff_in_use) {
    xon_xoff_in_use_ = std::move(xon_xoff_in_use);
  }
  // Takes in what the device holds; the idle hook calls it when woken.
  void pump(Picos now);

  // Called once, the moment the line ends for good (the far end closed, the
  // device went away), with the reason and the time.
  using LostHandler = std::function<void(const std::string &reason, Picos at)>;
  void on_lost(LostHandler handler) { on_lost_ = std::move(handler); }

 protected:
  // Whether input may have come since the last look: a host that knows
  // saves a read that finds nothing.
  virtual bool input_may_have_come() { return true; }
  LineDevice &device() { return *device_; }
  PacedWire &wire() { return wire_; }

 private:
  void notice_lost(Picos at);

  std::unique_ptr<LineDevice> device_;
  PacedWire wire_;
  LostHandler on_lost_;
  std::function<bool()> xon_xoff_in_use_;
  bool lost_told_ = false;
};

}  // namespace line

#endif
