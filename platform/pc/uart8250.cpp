#include "platform/pc/uart8250.h"

namespace pc {

namespace {

// Register offsets from the base port. Reads of RBR and IIR are writes of THR
// and FCR; with DLAB set, RBR and IER hold the divisor's low and high byte.
enum : uint8_t { UART_RBR, UART_IER, UART_IIR, UART_LCR, UART_MCR, UART_LSR, UART_MSR, UART_SCR };

enum : uint8_t {
  UART_IER_RDI = 0x01,   // received data available
  UART_IER_THRI = 0x02,  // transmitter holding register empty
  UART_IER_RLSI = 0x04,  // receiver line status
  UART_IER_MASK = 0x0F,  // the upper four bits read as zero

  UART_IIR_NO_INT = 0x01,
  UART_IIR_THRI = 0x02,
  UART_IIR_RDI = 0x04,
  UART_IIR_RLSI = 0x06,

  UART_LCR_DLAB = 0x80,

  UART_MCR_DTR = 0x01,
  UART_MCR_RTS = 0x02,
  UART_MCR_OUT2 = 0x08,  // gates the IRQ line on a PC
  UART_MCR_MASK = 0x1F,  // the upper three bits read as zero

  UART_LSR_DR = 0x01,    // data ready
  UART_LSR_OE = 0x02,    // overrun
  UART_LSR_THRE = 0x20,  // holding register empty
  UART_LSR_TEMT = 0x40,  // holding and shift registers empty

  // DCD, DSR and CTS: a modem is always there.
  UART_MSR_PRESENT = 0x80 | 0x20 | 0x10,
};

// Receivers tolerate a few percent of rate error; a wrong divisor is far more.
bool same_rate(uint32_t a, uint32_t b) {
  uint32_t difference = a > b ? a - b : b - a;
  return difference * 100 <= 3 * b;
}

}  // namespace

Uart8250::Uart8250(uint16_t base, uint8_t irq, uint32_t source, Pic8259 &pic)
    : base_(base), irq_(irq), source_(source), pic_(pic) {}

bool Uart8250::dlab() const { return lcr_ & UART_LCR_DLAB; }

uint8_t Uart8250::identify() const {
  if ((ier_ & UART_IER_RLSI) && overrun_) return UART_IIR_RLSI;
  if ((ier_ & UART_IER_RDI) && data_ready_) return UART_IIR_RDI;
  if ((ier_ & UART_IER_THRI) && thr_empty_interrupt_) return UART_IIR_THRI;
  return UART_IIR_NO_INT;
}

uint8_t Uart8250::line_status() const {
  uint8_t lsr = 0;
  if (data_ready_) lsr |= UART_LSR_DR;
  if (overrun_) lsr |= UART_LSR_OE;
  if (!thr_full_) lsr |= UART_LSR_THRE;
  if (transmitter_empty()) lsr |= UART_LSR_TEMT;
  return lsr;
}

uint8_t Uart8250::read(uint8_t offset) {
  uint8_t value;
  switch (offset) {
    case UART_RBR:
      if (dlab()) return uint8_t(divisor_);
      data_ready_ = false;
      value = rbr_;
      break;
    case UART_IER:
      return dlab() ? uint8_t(divisor_ >> 8) : ier_;
    case UART_IIR:
      value = identify();
      if (value == UART_IIR_THRI) thr_empty_interrupt_ = false;
      break;
    case UART_LCR:
      return lcr_;
    case UART_MCR:
      return mcr_;
    case UART_LSR:
      value = line_status();
      overrun_ = false;
      break;
    case UART_MSR:
      return UART_MSR_PRESENT;
    default:
      return scratch_;
  }
  update_irq();
  return value;
}

void Uart8250::write(uint8_t offset, uint8_t value, line::Picos now, line::Peer *peer) {
  switch (offset) {
    case UART_RBR:
      if (dlab()) {
        set_divisor(uint16_t((divisor_ & 0xFF00) | value), now, peer);
        return;
      }
      write_thr(value, now);
      break;
    case UART_IER:
      if (dlab()) {
        set_divisor(uint16_t((divisor_ & 0x00FF) | (value << 8)), now, peer);
        return;
      }
      write_ier(value);
      break;
    case UART_IIR:
      fcr_ = value;
      return;
    case UART_LCR:
      lcr_ = value;
      return;
    case UART_MCR:
      set_mcr(value, now, peer);
      break;
    case UART_SCR:
      scratch_ = value;
      return;
    default:
      return;
  }
  update_irq();
}

void Uart8250::write_thr(uint8_t value, line::Picos now) {
  thr_empty_interrupt_ = false;
  if (shift_done_ == line::kNever) {
    // The shift register takes the byte at once and THR is empty again.
    start_shift(value, now);
    thr_empty_interrupt_ = true;
  } else {
    thr_ = value;  // a byte still held is overwritten and lost
    thr_full_ = true;
  }
}

void Uart8250::write_ier(uint8_t value) {
  value &= UART_IER_MASK;
  // Enabling the THR-empty interrupt while THR is empty raises it at once.
  if ((value & ~ier_ & UART_IER_THRI) && !thr_full_) thr_empty_interrupt_ = true;
  ier_ = value;
}

void Uart8250::set_divisor(uint16_t divisor, line::Picos now, line::Peer *peer) {
  uint32_t before = bit_rate();
  divisor_ = divisor;
  shift_time_ = line::byte_time(bit_rate());
  if (bit_rate() != before) tell_line_state(now, peer);
}

void Uart8250::set_mcr(uint8_t value, line::Picos now, line::Peer *peer) {
  uint8_t changed = (mcr_ ^ value) & (UART_MCR_DTR | UART_MCR_RTS);
  mcr_ = value & UART_MCR_MASK;
  if (changed) tell_line_state(now, peer);
}

void Uart8250::tell_line_state(line::Picos now, line::Peer *peer) const {
  if (peer) peer->line_state(bit_rate(), mcr_ & UART_MCR_DTR, mcr_ & UART_MCR_RTS, now);
}

void Uart8250::start_shift(uint8_t byte, line::Picos from) {
  shifting_ = byte;
  shift_rate_ = bit_rate();
  shift_done_ = from + shift_time_;
}

void Uart8250::finish_shift(line::Peer *peer) {
  uint8_t byte = shifting_;
  uint32_t rate = shift_rate_;
  line::Picos at = shift_done_;
  if (thr_full_) {
    thr_full_ = false;
    start_shift(thr_, at);
    thr_empty_interrupt_ = true;
  } else {
    shift_done_ = line::kNever;
  }
  update_irq();
  if (peer) peer->receive(byte, rate, at);
}

void Uart8250::arrive(uint8_t byte, uint32_t bit_rate) {
  if (!same_rate(bit_rate, this->bit_rate())) byte = garbled(byte);
  if (data_ready_) overrun_ = true;  // the unread byte is lost
  rbr_ = byte;
  data_ready_ = true;
  update_irq();
}

void Uart8250::update_irq() {
  bool high = (mcr_ & UART_MCR_OUT2) && identify() != UART_IIR_NO_INT;
  if (high == irq_high_) return;
  irq_high_ = high;
  pic_.set_line(irq_, source_, high);
}

}  // namespace pc
