// One 8250/16450 UART (FCR accepted, FIFOs never on) with its line side: the
// transmitter shifts one byte per 10 bit times at 115200 / divisor bit/s and
// hands it to the peer when its stop bit ends.
#ifndef FWX_PC_UART8250_H
#define FWX_PC_UART8250_H

#include <cstdint>

#include "line/peer.h"
#include "platform/pc/pic8259.h"

namespace pc {

// What a byte sent at another rate than the receiver's reads as: never the byte.
constexpr uint8_t garbled(uint8_t byte) { return byte ^ 0xA5; }

class Uart8250 {
 public:
  static constexpr uint16_t kRegisters = 8;  // ports from the base
  static constexpr uint8_t kLcrWord8 = 0x03;  // 8 data bits, 1 stop bit, no parity

  Uart8250(uint16_t base, uint8_t irq, uint32_t source, Pic8259 &pic);

  uint16_t base() const { return base_; }

  uint8_t read(uint8_t offset);
  // A write at `now`; `peer` (may be null) hears of rate and control changes.
  void write(uint8_t offset, uint8_t value, line::Picos now, line::Peer *peer);

  // When the byte in the shift register has its stop bit out; kNever if idle.
  line::Picos shift_done() const { return shift_done_; }
  // Hands the byte to `peer` (may be null) and starts the next one held.
  void finish_shift(line::Peer *peer);
  // The line cannot take the byte yet: its stop bit waits until `until`.
  void hold_shift(line::Picos until) { shift_done_ = until; }
  // A byte from the line whose stop bit has just ended.
  void arrive(uint8_t byte, uint32_t bit_rate);

  uint32_t bit_rate() const { return 115200u / (divisor_ ? divisor_ : 0x10000u); }
  uint16_t divisor() const { return divisor_; }
  uint8_t ier() const { return ier_; }
  uint8_t lcr() const { return lcr_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t fcr() const { return fcr_; }
  // Holding and shift register both empty: nothing more goes on the line.
  bool transmitter_empty() const { return !thr_full_ && shift_done_ == line::kNever; }

 private:
  bool dlab() const;
  uint8_t identify() const;
  uint8_t line_status() const;
  void write_thr(uint8_t value, line::Picos now);
  void write_ier(uint8_t value);
  void set_divisor(uint16_t divisor, line::Picos now, line::Peer *peer);
  void set_mcr(uint8_t value, line::Picos now, line::Peer *peer);
  void start_shift(uint8_t byte, line::Picos from);
  void update_irq();
  void tell_line_state(line::Picos now, line::Peer *peer) const;

  const uint16_t base_;
  const uint8_t irq_;
  const uint32_t source_;
  Pic8259 &pic_;

  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  uint8_t shifting_ = 0;
  uint32_t shift_rate_ = 0;
  line::Picos shift_done_ = line::kNever;
  bool thr_full_ = false;
  bool data_ready_ = false;
  bool overrun_ = false;
  bool thr_empty_interrupt_ = false;
  bool irq_high_ = false;
  uint8_t ier_ = 0;
  uint8_t lcr_ = kLcrWord8;
  uint8_t mcr_ = 0;
  uint8_t fcr_ = 0;
  uint8_t scratch_ = 0;
  uint16_t divisor_ = 12;  // 9600 bit/s, 8N1 until the program sets its own
  line::Picos shift_time_ = line::byte_time(9600);  // byte_time(bit_rate()), kept with the divisor
};

}  // namespace pc

#endif
