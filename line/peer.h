// What hangs on the emulated UART's serial line: the simulated modem, a real
// serial device, a TCP peer, or a test's scripted peer.
#ifndef FWX_LINE_PEER_H
#define FWX_LINE_PEER_H

#include <cstdint>

#include "line/time_units.h"

namespace line {

// Where a peer delivers the bytes it sends towards the UART.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // A byte whose stop bit ended at `at`, sent at `bit_rate`.
  virtual void arrive(uint8_t byte, uint32_t bit_rate, Picos at) = 0;
};

class Peer {
 public:
  virtual ~Peer() = default;
  // A byte the UART shifted out at `bit_rate`; its stop bit ended at `at`.
  virtual void receive(uint8_t byte, uint32_t bit_rate, Picos at) = 0;
  // The UART's divisor or modem-control outputs changed.
  virtual void line_state(uint32_t bit_rate, bool dtr, bool rts, Picos at) {
    (void)bit_rate, (void)dtr, (void)rts, (void)at;
  }
  // When the peer can take the next byte from the UART; `now` or earlier: at
  // once. A line whose way out is full holds the transmitter, as a modem's
  // clear-to-send would.
  virtual Picos ready_for_byte(Picos now) { return now; }
  // Earliest time the peer must run again; kNever while it waits for input.
  virtual Picos next_event() const = 0;
  // Let time pass up to `now`; every byte whose stop bit has ended by then is
  // delivered to `sink`, in order, no two closer than a byte time apart.
  virtual void advance(Picos now, LineSink &sink) = 0;
};

}  // namespace line

#endif
