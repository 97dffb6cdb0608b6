// A line device paced like a serial wire: a byte goes out one character time
// after the one before, with no more than a byte or two waiting in the
// device, so an XOFF from the far end stops the flow at once (USB adapters
// ignore XOFF, and a drain only waits for the adapter). Where the device
// takes bursts (a pty, TCP) the bytes that are due together go in one write.
// Bytes read are stamped one character time apart, as the far end's UART
// received them. A rate change is a state, carried by flush() and
// next_event(): the bytes before it leave at the old rate, the ones after
// it wait until the device has switched.
//
// The caller's clock may run late (a loaded host, a stopped process) and
// then catch up: its due times may let bytes go together that fell due
// while it was away, but never ahead of the wall clock: no byte leaves
// earlier than a UART fed each byte as it was handed over would start it,
// give or take the gathering window. While XON/XOFF are flow control, the
// bytes not yet written stop at an XOFF read from the far end, as a far
// UART's would.
#ifndef FWX_LINE_PACED_WIRE_H
#define FWX_LINE_PACED_WIRE_H

#include <cstdint>
#include <deque>
#include <functional>

#include "line/line_device.h"
#include "line/time_units.h"

namespace line {

class PacedWire {
 public:
  // The device's rate is set to rate() at once.
  explicit PacedWire(LineDevice &device);
  PacedWire(const PacedWire &) = delete;
  PacedWire &operator=(const PacedWire &) = delete;

  LineDevice &device() { return device_; }
  const LineDevice &device() const { return device_; }
  bool lost() const { return device_.lost(); }

  // Character time for both directions from here on. Where the device
  // follows the rate, the bytes sent so far leave at the old rate first and
  // the device switches when it has drained; until then rate() is the old one.
  void set_rate(uint32_t bit_rate, Picos now);
  uint32_t rate() const { return rate_; }
  // A rate change is still waiting for the bytes before it to leave.
  bool rate_change_pending() const { return !changes_.empty(); }
  // After the rate changes still pending, else at once.
  void set_modem_lines(bool dtr, bool rts, Picos now);
  // Whether a burst written at once leaves at once: where the device sends
  // at the line rate instead, the machine has to keep to the wall clock to
  // feed it a byte at a time.
  bool takes_bursts() const { return !paces_itself_; }

  // Where the device takes bursts, bytes due wait up to `window` for the
  // ones after them, so a burst goes in one write (see write_due); 0, the
  // default: each byte goes when it is due.
  void gather_writes(Picos window) { gather_ = paces_itself_ ? 0 : window; }
  // The wall clock the pace is kept to, given the caller's time; by default
  // the system's monotonic clock. A caller whose clock is the wall clock (a
  // test) gives `now` back.
  void keep_to(std::function<Picos(Picos now)> wall_clock) { wall_clock_ = std::move(wall_clock); }
  void send(uint8_t byte, Picos now);
  // Writes what is due by `now` once the first of it has waited the
  // gathering window, and carries a pending rate change on.
  void flush(Picos now);
  // Writes what is due by `now`, gathered or not: before the caller sleeps.
  void write_due(Picos now);
  // When another byte may be sent: at once (`now`) unless the way out is
  // so full that the sender has to stall until the device takes some.
  Picos ready_for_byte(Picos now);
  // Whether XON and XOFF are flow control just now: the device is told (a
  // COM port's far UART then obeys them itself, and they no longer arrive);
  // on any other device the bytes not yet written stop at an XOFF read and
  // go on at the XON (both still reach the caller).
  void set_xon_xoff(bool on);
  // An XOFF read holds the bytes not yet written.
  bool stopped_by_xoff() const { return stopped_by_xoff_; }

  // A reader that looks at the device only now and then (it sleeps while
  // bytes stream in): what it finds came in while it slept, as a UART fed
  // from the kernel's buffer would have received it, back to back up to the
  // read, not from the read on.
  void read_late(bool late) { read_late_ = late; }
  // Reads what the device holds, stamping each byte a character time at
  // `bit_rate` after the one before; with `read_ahead`, only the bytes
  // stamped before now + read_ahead, the rest left in the device (as a far
  // UART leaves bytes in its queue, where a stop can still hold them).
  void pump(Picos now, uint32_t bit_rate, Picos read_ahead = kNever);
  // The next byte read whose time has come.
  bool take(Picos now, uint8_t &byte, Picos &at);
  // Bytes read from the device already but stamped after `at`: the far end
  // sent them before then.
  size_t read_stamped_after(Picos at) const;

  // Earliest time flush or take has work; kNever when idle.
  Picos next_event() const;
  // The way out: what is queued is written whatever its due time (though
  // no faster than the wall clock's pace), through the rate changes still
  // pending; true once nothing is left to write (or
  // the line is lost). The caller waits between calls.
  bool write_out(Picos now);

  // Bytes sent that have left for the far end: taken by the device and,
  // where it tells, no longer in its queue.
  uint64_t bytes_left() const;

 private:
  struct Stamped {
    uint8_t byte;
    Picos at;
  };
  struct Outgoing {
    uint8_t byte;
    Picos wall_start;  // when a UART fed at the wall clock would start it
  };
  // A setting that takes effect after the bytes sent before it.
  struct Change {
    uint64_t after;  // bytes sent before it, counted from the start
    uint32_t bit_rate;  // 0: the modem lines change instead
    bool dtr, rts;
  };
  bool carry_changes(Picos now);
  void apply(const Change &change);
  uint32_t rate_of_next_byte() const;
  size_t write_front(size_t count);
  size_t may_go(size_t count, Picos now);
  void watch_flow_control(const uint8_t *bytes, size_t count);
  size_t unwritten_before_change() const;
  bool check_lost();

  LineDevice &device_;
  const bool paces_itself_;
  const int most_queued_;  // bytes allowed in the device before the next waits; -1: not asked
  uint32_t rate_ = 9600;
  std::deque<Outgoing> outgoing_;
  uint64_t sent_ = 0, written_ = 0;  // bytes handed to send() and to the device
  std::deque<Change> changes_;
  Picos next_write_ = 0;  // when the first byte waiting is due
  Picos retry_at_ = 0;    // not before, the device being full
  Picos gather_ = 0;
  std::function<Picos(Picos)> wall_clock_;
  Picos wall_free_ = 0;  // when that UART has sent every byte queued so far
  bool obeys_xon_xoff_ = false;
  bool stopped_by_xoff_ = false;
  std::deque<Stamped> incoming_;
  Picos last_arrival_ = 0;
  bool read_late_ = false;
  Picos last_look_ = 0;  // when pump last read
};

}  // namespace line

#endif
