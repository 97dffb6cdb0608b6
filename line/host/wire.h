// One end of a real line (a serial device, a pty, a TCP connection), paced
// like a serial wire: a byte goes out one character time after the one
// before, with no more than a byte or two waiting in the kernel and the
// adapter, so an XOFF from the far end stops the flow at once (USB adapters
// ignore XOFF, and tcdrain only waits for the adapter). Where the kernel
// takes bursts (a pty, TCP) the bytes that are due together go in one
// write. Bytes read are stamped one character time apart, as the far end's
// UART received them.
//
// The caller's clock may run late (a loaded host, a stopped process) and
// then catch up: its due times may let bytes go together that fell due
// while it was away, but never ahead of the wall clock: no byte leaves
// earlier than a UART fed each byte as it was handed over would start it,
// give or take the gathering window. While XON/XOFF are flow control, the
// bytes already queued stop at an XOFF read from the far end, as a far
// UART's would.
#ifndef FWX_HOST_WIRE_H
#define FWX_HOST_WIRE_H

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "line/host/rfc2217_port.h"
#include "line/peer.h"

namespace host {

enum class WireKind {
  SerialDevice,  // its speed and modem lines follow the UART
  PtyMaster,     // fwx-modem's side of a pty: the speed belongs to the other side
  Tcp,
};

class Wire {
 public:
  // With `com_port` the descriptor is a TCP connection to that port's
  // server, and the far UART's speed and modem lines follow.
  Wire(int fd, WireKind kind, std::unique_ptr<Rfc2217Port> com_port = nullptr);
  ~Wire();
  Wire(const Wire &) = delete;
  Wire &operator=(const Wire &) = delete;

  // The descriptor to wait on; -1 once the line is lost.
  int fd() const { return lost_ ? -1 : fd_; }
  bool lost() const { return lost_; }
  // Why it was lost ("connection closed by peer", "hang-up", the system's
  // message for a failed read or write); empty while it holds.
  const std::string &lost_reason() const { return lost_reason_; }

  // Character time for both directions; a serial device or a COM port
  // switches its speed.
  void set_rate(uint32_t bit_rate);
  uint32_t rate() const { return rate_; }
  void set_modem_lines(bool dtr, bool rts);
  // Whether a burst written at once leaves at once (a pty, plain TCP): where
  // a UART sends at the line rate instead (a serial device, a COM port's far
  // end), the machine has to keep to the wall clock to feed it a byte at a time.
  bool takes_bursts() const { return !kernel_paces_; }
  // The RFC 2217 port behind the line; null for any other line.
  const Rfc2217Port *com_port() const { return com_port_.get(); }

  // Where the kernel takes bursts, bytes due wait up to `window` for the
  // ones after them, so a burst goes in one write (see write_due); 0, the
  // default: each byte goes when it is due.
  void gather_writes(line::Picos window) { gather_ = kernel_paces_ ? 0 : window; }
  // The wall clock the pace is kept to, given the caller's time; by
  // default the system's monotonic clock. A caller whose clock is the wall
  // clock (a test) gives `now` back.
  void keep_to(std::function<line::Picos(line::Picos now)> wall_clock) { wall_clock_ = std::move(wall_clock); }
  void send(uint8_t byte, line::Picos now);
  // Writes what is due by `now` once the first of it has waited the
  // gathering window.
  void flush(line::Picos now);
  // Writes what is due by `now`, gathered or not: before the caller sleeps.
  void write_due(line::Picos now);
  // A reader that looks at the descriptor only now and then (it sleeps while
  // bytes stream in): what it finds came in while it slept, as a UART fed
  // from the kernel's buffer would have received it, back to back up to the
  // read, not from the read on.
  void read_late(bool late) { read_late_ = late; }
  // Reads what the kernel holds, stamping each byte a character time at
  // `bit_rate` after the one before; with `read_ahead`, only the bytes
  // stamped before now + read_ahead, the rest left in the kernel (as a far
  // UART leaves bytes in its queue, where a stop can still hold them).
  void pump(line::Picos now, uint32_t bit_rate, line::Picos read_ahead = line::kNever);
  // The next byte read whose time has come.
  bool take(line::Picos now, uint8_t &byte, line::Picos &at);
  // When another byte may be sent: at once (`now`) unless the way out is
  // so full that the sender has to stall until the kernel takes some.
  line::Picos ready_for_byte(line::Picos now);
  // Whether XON and XOFF are flow control just now: a COM port's far UART
  // then obeys them itself, and they no longer reach this end; on any other
  // line the wire stops what it holds at an XOFF it reads and goes on at
  // the XON (both still reach the caller).
  void set_xon_xoff(bool on);
  // An XOFF read holds the bytes not yet written.
  bool stopped_by_xoff() const { return stopped_by_xoff_; }
  // Earliest time flush or take has work; kNever when idle.
  line::Picos next_event() const;
  // The way out: what is queued is written at once and has left the kernel
  // (for a second at most), then the line is closed.
  void finish();

 private:
  struct Stamped {
    uint8_t byte;
    line::Picos at;
  };
  struct Outgoing {
    uint8_t byte;
    line::Picos wall_start;  // when a UART fed at the wall clock would start it
  };
  int kernel_queued() const;
  line::Picos wall_now(line::Picos now) const;
  size_t started_by(line::Picos wall, size_t most) const;
  void watch_flow_control(std::string_view data);
  ssize_t write_front(size_t count);
  void write_out_queue(std::chrono::steady_clock::time_point deadline);
  void apply_rate(uint32_t bit_rate);
  void mark_lost(std::string reason);
  std::string failure(int error) const;
  void close_line();

  int fd_;
  WireKind kind_;
  std::unique_ptr<Rfc2217Port> com_port_;
  bool kernel_paces_;
  int most_queued_;  // bytes allowed in the kernel before the next waits; -1: not asked
  bool lost_ = false;
  std::string lost_reason_;
  uint32_t rate_ = 9600;
  std::deque<Outgoing> outgoing_;
  line::Picos next_write_ = 0;  // when the first byte waiting is due
  line::Picos retry_at_ = 0;    // not before, the kernel's queue being full
  line::Picos gather_ = 0;
  std::function<line::Picos(line::Picos)> wall_clock_;
  line::Picos wall_free_ = 0;  // when that UART has sent every byte queued so far
  bool obeys_xon_xoff_ = false;
  bool stopped_by_xoff_ = false;
  std::deque<Stamped> incoming_;
  line::Picos last_arrival_ = 0;
  bool read_late_ = false;
  line::Picos last_look_ = 0;  // when pump last read
};

}  // namespace host

#endif
