#include "platform/pc/uart8250.h"

namespace pc {

namespace {

enum : uint8_t {
  IER_RECEIVED = 0x01,
  IER_THR_EMPTY = 0x02,
  IER_LINE_STATUS = 0x04,
  MCR_DTR = 0x01,
  MCR_RTS = 0x02,
  MCR_OUT2 = 0x08,
  IIR_NONE = 0x01,
  IIR_THR_EMPTY = 0x02,
  IIR_RECEIVED = 0x04,
  IIR_LINE_STATUS = 0x06,
  MSR_PRESENT = 0xB0,  // DCD, DSR and CTS: a modem is always there
};

// Receivers tolerate a few percent of rate error; a wrong divisor is far more.
bool same_rate(uint32_t a, uint32_t b) {
  uint32_t difference = a > b ? a - b : b - a;
  return difference * 100 <= 3 * b;
}

}  // namespace

Uart8250::Uart8250(uint16_t base, uint8_t irq, uint32_t source, Pic8259 &pic, const Picos &now,
                   Peer *const &peer)
    : base_(base), irq_(irq), source_(source), pic_(pic), now_(now), peer_(peer) {}

uint8_t Uart8250::identify() const {
  if ((ier_ & IER_LINE_STATUS) && overrun_) return IIR_LINE_STATUS;
  if ((ier_ & IER_RECEIVED) && data_ready_) return IIR_RECEIVED;
  if ((ier_ & IER_THR_EMPTY) && thr_empty_interrupt_) return IIR_THR_EMPTY;
  return IIR_NONE;
}

uint8_t Uart8250::line_status() const {
  uint8_t lsr = 0;
  if (data_ready_) lsr |= 0x01;
  if (overrun_) lsr |= 0x02;
  if (!thr_full_) lsr |= 0x20;
  if (!thr_full_ && shift_done_ == kNever) lsr |= 0x40;
  return lsr;
}

uint8_t Uart8250::read(uint8_t offset) {
  uint8_t value;
  switch (offset) {
    case 0:
      if (dlab()) return uint8_t(divisor_);
      data_ready_ = false;
      value = rbr_;
      break;
    case 1:
      return dlab() ? uint8_t(divisor_ >> 8) : ier_;
    case 2:
      value = identify();
      if (value == IIR_THR_EMPTY) thr_empty_interrupt_ = false;
      break;
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5:
      value = line_status();
      overrun_ = false;
      break;
    case 6:
      return MSR_PRESENT;
    default:
      return scratch_;
  }
  update_irq();
  return value;
}

void Uart8250::write(uint8_t offset, uint8_t value) {
  switch (offset) {
    case 0:
      if (dlab()) {
        set_divisor(uint16_t((divisor_ & 0xFF00) | value));
        return;
      }
      write_thr(value);
      break;
    case 1:
      if (dlab()) {
        set_divisor(uint16_t((divisor_ & 0x00FF) | (value << 8)));
        return;
      }
      write_ier(value);
      break;
    case 2:
      fcr_ = value;
      return;
    case 3:
      lcr_ = value;
      return;
    case 4:
      set_mcr(value);
      break;
    case 7:
      scratch_ = value;
      return;
    default:
      return;
  }
  update_irq();
}

void Uart8250::write_thr(uint8_t value) {
  thr_empty_interrupt_ = false;
  if (shift_done_ == kNever) {
    // The shift register takes the byte at once and THR is empty again.
    start_shift(value, now_);
    thr_empty_interrupt_ = true;
  } else {
    thr_ = value;  // a byte still held is overwritten and lost
    thr_full_ = true;
  }
}

void Uart8250::write_ier(uint8_t value) {
  value &= 0x0F;
  // Enabling the THR-empty interrupt while THR is empty raises it at once.
  if ((value & ~ier_ & IER_THR_EMPTY) && !thr_full_) thr_empty_interrupt_ = true;
  ier_ = value;
}

void Uart8250::set_divisor(uint16_t divisor) {
  uint32_t before = bit_rate();
  divisor_ = divisor;
  if (bit_rate() != before) tell_peer_line_state();
}

void Uart8250::set_mcr(uint8_t value) {
  uint8_t changed = (mcr_ ^ value) & (MCR_DTR | MCR_RTS);
  mcr_ = value & 0x1F;
  if (changed) tell_peer_line_state();
}

void Uart8250::tell_peer_line_state() {
  if (peer_) peer_->line_state(bit_rate(), mcr_ & MCR_DTR, mcr_ & MCR_RTS, now_);
}

void Uart8250::start_shift(uint8_t byte, Picos from) {
  shifting_ = byte;
  shift_rate_ = bit_rate();
  shift_done_ = from + byte_time(shift_rate_);
}

void Uart8250::finish_shift() {
  uint8_t byte = shifting_;
  uint32_t rate = shift_rate_;
  Picos at = shift_done_;
  if (thr_full_) {
    thr_full_ = false;
    start_shift(thr_, at);
    thr_empty_interrupt_ = true;
  } else {
    shift_done_ = kNever;
  }
  update_irq();
  if (peer_) peer_->receive(byte, rate, at);
}

void Uart8250::arrive(uint8_t byte, uint32_t bit_rate) {
  if (!same_rate(bit_rate, this->bit_rate())) byte = garbled(byte);
  if (data_ready_) overrun_ = true;  // the unread byte is lost
  rbr_ = byte;
  data_ready_ = true;
  update_irq();
}

void Uart8250::update_irq() {
  bool high = (mcr_ & MCR_OUT2) && identify() != IIR_NONE;
  if (high == irq_high_) return;
  irq_high_ = high;
  pic_.set_line(irq_, source_, high);
}

}  // namespace pc
