// One end of a real line, whatever carries it (a serial device, a pty, a TCP
// connection, a COM port behind a telnet server, a browser's serial port or
// WebSocket): it moves bytes and sets the line's rate and modem lines. The
// pacing of the bytes is not its business (see paced_wire.h). No call waits:
// what a device cannot do at once it answers "not yet", and is asked again.
#ifndef FWX_LINE_LINE_DEVICE_H
#define FWX_LINE_LINE_DEVICE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace line {

class LineDevice {
 public:
  virtual ~LineDevice() = default;

  // ---- bytes
  // Takes up to `count` bytes for the far end; how many it took: 0 when it
  // has no room just now, or is lost.
  virtual size_t write_some(const uint8_t *bytes, size_t count) = 0;
  // Up to `capacity` bytes the far end sent; 0 when none are there just now,
  // or it is lost.
  virtual size_t read_some(uint8_t *bytes, size_t capacity) = 0;
  // Bytes taken that have not left the device yet; -1 when it cannot tell.
  virtual int queued() const { return -1; }
  // Bytes the far end sent that wait to be read; -1 when it cannot tell.
  virtual int unread() const { return -1; }
  // How many bytes may be queued (see queued()) before the next byte waits,
  // so that a far end's XOFF finds little on its way; -1: no bound, and
  // queued() is not asked.
  virtual int most_queued() const { return -1; }
  // Whether it sends at the line rate by itself (a UART does): it is then fed
  // a byte at a time. Otherwise (a pty, plain TCP) a burst written at once
  // leaves at once, and the bytes due together go in one write.
  virtual bool paces_itself() const = 0;
  // The far end asked for a pause (a COM port's server has not read what it
  // was sent): it comes free by the line's pace, not at the next look.
  virtual bool held_by_far_end() const { return false; }

  // ---- the line's settings
  // Whether the rate and the modem lines set here reach a UART (a serial
  // device, a COM port's far end); elsewhere the rate only spaces the bytes.
  virtual bool follows_rate() const { return false; }
  // Whether everything taken so far has left at the rate it was taken at; a
  // rate change waits for it, asked again until it has.
  virtual bool drained() { return true; }
  virtual void set_rate(uint32_t bit_rate) { (void)bit_rate; }
  virtual void set_modem_lines(bool dtr, bool rts) { (void)dtr, (void)rts; }
  // XON and XOFF from the far end's device are flow control just now, obeyed
  // where the far UART can be told (a COM port); they then no longer arrive.
  // True when the far UART obeys them; elsewhere the pacer does (see
  // paced_wire.h).
  virtual bool set_xon_xoff(bool on) {
    (void)on;
    return false;
  }
  // The rate the other side set, where the line carries one (a pty); 0 when
  // nothing tells.
  virtual uint32_t carried_rate() const { return 0; }
  // The first rate the far end did not take: answered with another rate, or
  // left unanswered for `patience`; 0 when it took every one or cannot tell.
  virtual uint32_t rate_not_taken(std::chrono::milliseconds patience) const {
    (void)patience;
    return 0;
  }

  // ---- the far end
  // Whether the device learns that its far end went away (a closed
  // connection, a hung-up pty); a serial cable without DCD never tells.
  virtual bool tells_far_end_leaving() const { return true; }
  // The far end has come (its first byte, its rate): a device that held the
  // line open for it lets go.
  virtual void far_end_arrived() {}
  // The far end stops sending at an XOFF of ours by itself (a pty whose
  // other side obeys XON/XOFF), so what it has not sent waits in the device.
  virtual bool far_end_obeys_xon_xoff() const { return false; }

  // ---- the device's life
  // Why it was lost ("connection closed by peer", "hang-up", the system's
  // message for a failed read or write); empty while it holds.
  virtual const std::string &lost_reason() const = 0;
  bool lost() const { return !lost_reason().empty(); }
  // What to wait on for input, where the host has descriptors; -1: none (a
  // device that is polled), and once lost.
  virtual int descriptor() const { return -1; }
  // Lets what was taken leave (for a second at most) and closes: only at
  // the end of the program, where waiting is allowed.
  virtual void close() = 0;
};

}  // namespace line

#endif
