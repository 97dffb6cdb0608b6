// The web page's line device: the page's port layer in JavaScript
// (programs/web/port_layer.js), a Web Serial port or raw bytes over a
// WebSocket, seen through Module.fwxLine. No call waits: the port layer
// does its slow work (a write, closing and reopening the port at a new
// rate) in the browser's turn, and says "not yet" until it is done.
#ifndef FWX_LINE_WEB_PORT_DEVICE_H
#define FWX_LINE_WEB_PORT_DEVICE_H

#include <string>

#include "line/line_device.h"

namespace web {

class PortDevice final : public line::LineDevice {
 public:
  // Reads what the port layer now in Module.fwxLine is.
  PortDevice();

  size_t write_some(const uint8_t *bytes, size_t count) override;
  size_t read_some(uint8_t *bytes, size_t capacity) override;
  int queued() const override;
  int most_queued() const override;
  // The page wakes a few times a millisecond at best: it hands over what is
  // due in bursts, and the port's own UART paces them.
  bool paces_itself() const override { return false; }

  bool follows_rate() const override { return follows_rate_; }
  bool drained() override;
  void set_rate(uint32_t bit_rate) override;
  void set_modem_lines(bool dtr, bool rts) override;

  const std::string &lost_reason() const override;
  // The port layer closes in the browser's turn; the page awaits it.
  void close() override;

 private:
  bool follows_rate_;
  mutable std::string lost_reason_;
};

}  // namespace web

#endif
