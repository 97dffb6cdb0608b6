// A COM port behind a telnet server (RFC 2217) as the line: a TCP
// connection whose bytes travel escaped, with a real UART at the far end
// that sends at the line rate and follows the emulated UART's rate and
// modem lines, and obeys XON/XOFF when told.
#ifndef FWX_HOST_RFC2217_LINE_H
#define FWX_HOST_RFC2217_LINE_H

#include <string>

#include "line/host/rfc2217_port.h"
#include "line/host/tcp_line.h"

namespace host {

class Rfc2217Line final : public TcpLine {
 public:
  // `fd` connected as tcp_connect gives it.
  explicit Rfc2217Line(int fd);
  // Agrees COM-PORT-OPTION with the server (see Rfc2217Port::open).
  bool negotiate(int wait_ms, std::string &error) { return port_.open(wait_ms, error); }

  // One character at a time, as the far UART takes them.
  size_t write_some(const uint8_t *bytes, size_t count) override;
  size_t read_some(uint8_t *bytes, size_t capacity) override;
  bool paces_itself() const override { return true; }
  bool held_by_far_end() const override { return port_.window_full(); }
  bool follows_rate() const override { return true; }
  bool drained() override { return lost() || port_.far_end_idle(); }
  void set_rate(uint32_t bit_rate) override;
  void set_modem_lines(bool dtr, bool rts) override;
  bool set_xon_xoff(bool on) override;
  uint32_t rate_not_taken(std::chrono::milliseconds patience) const override {
    return port_.unacknowledged_rate(patience);
  }

 private:
  Rfc2217Port port_;
};

}  // namespace host

#endif
