// A serial port behind a telnet server that speaks COM-PORT-OPTION (RFC 2217),
// as ser2net's telnet(rfc2217) accepter does: the data travels escaped, and
// the far UART's rate, framing and DTR/RTS are set by commands in the same
// stream, so each takes effect between the bytes it was meant to separate.
#ifndef FWX_HOST_RFC2217_PORT_H
#define FWX_HOST_RFC2217_PORT_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace host {

class Rfc2217Port {
 public:
  // `fd` is a connected non-blocking socket; the port writes to it but does
  // not own it.
  explicit Rfc2217Port(int fd);
  ~Rfc2217Port();
  Rfc2217Port(const Rfc2217Port &) = delete;
  Rfc2217Port &operator=(const Rfc2217Port &) = delete;

  // Agrees binary transmission and COM-PORT-OPTION with the server, waiting
  // up to `wait_ms` for its answer, and sets 8N1 without flow control. False
  // with the reason in `error` when the server has not taken the option.
  bool open(int wait_ms, std::string &error);

  // Like write(2) of one byte: 1 once it is on its way (what the kernel did
  // not take yet goes first next time), -1 with errno when nothing was taken.
  ssize_t write_character(uint8_t byte);
  // The serial data in bytes read from the server; answers negotiation on the way.
  std::string_view received(const uint8_t *bytes, size_t count);
  // With XON/XOFF at the far UART: a window's worth is written beyond what
  // the server has read, and no byte is taken until it answers a mark. A
  // server that has never answered one is not held to it.
  bool window_full() const;
  // A protocol error or a failed write: the line is no longer usable.
  bool failed() const { return failed_; }

  // Whether the bytes written so far have left the far UART, so that a rate
  // change sent now takes effect after them; asked again until it says so.
  bool far_end_idle();
  // Switches the far UART at once (see far_end_idle).
  void set_rate(uint32_t bit_rate);
  void set_modem_lines(bool dtr, bool rts);
  // The first rate the server did not acknowledge (answered with another
  // rate, or left unanswered for `patience`); 0 when it took every one.
  uint32_t unacknowledged_rate(std::chrono::milliseconds patience) const;
  // The far UART stops sending on XOFF from its device and goes on at XON,
  // which then do not reach this end; off, they are data as any other byte.
  void set_xon_xoff(bool on);

 private:
  static void on_event(telnet_t *telnet, telnet_event_t *event, void *self);
  void command(uint8_t code, const uint8_t *value, size_t size);
  void command(uint8_t code, uint8_t value) { command(code, &value, 1); }
  bool write_pending();
  void rate_answered(uint32_t bit_rate);
  void answer(const char *bytes, size_t size);
  void look_for_mark_answer(const uint8_t *bytes, size_t count);

  int fd_;
  telnet_t *telnet_;
  std::string pending_;  // telnet bytes the kernel has not taken yet
  std::string data_;     // serial data of the last read
  bool answering_ = false;  // inside telnet_recv: what libtelnet sends is an answer
  // Per option, the last answer sent about our side (WILL/WONT) and about
  // the server's (DO/DONT); answers left before a peer is only noise.
  uint8_t our_answer_[256] = {}, their_answer_[256] = {};
  int answers_left_;
  bool com_port_agreed_ = false;
  bool failed_ = false;
  int write_errno_ = 0;
  uint32_t rate_ = 0;  // 0 until the first SET-BAUDRATE
  struct RateAsked {
    uint32_t rate;
    std::chrono::steady_clock::time_point at;
  };
  std::deque<RateAsked> rates_unanswered_;
  uint32_t rate_refused_ = 0;
  // When the far UART will have sent everything written so far, counted as
  // if the network took no time.
  std::chrono::steady_clock::time_point far_end_idle_{};
  // Since when far_end_idle() has waited for the kernel to send.
  std::optional<std::chrono::steady_clock::time_point> idle_asked_;
  std::optional<bool> dtr_, rts_;
  bool xon_xoff_ = false;  // as open() set it
  // With XON/XOFF at the far UART, how far the server has read: data bytes
  // written, and the count at the timing mark asked for and at the last one
  // it answered (it answers once it has read everything before the mark).
  uint64_t written_ = 0, mark_at_ = 0, read_up_to_ = 0;
  bool mark_asked_ = false;
  bool marks_answered_ = false;
  int mark_scan_ = 0;  // of the bytes read: 1 after IAC, 2 after IAC WILL or WONT
};

}  // namespace host

#endif
