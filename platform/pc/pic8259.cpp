#include "platform/pc/pic8259.h"

namespace pc {

void Pic8259::set_line(uint8_t irq, uint32_t source, bool high) {
  uint32_t before = sources_[irq];
  uint32_t after = high ? (before | source) : (before & ~source);
  sources_[irq] = after;
  if (before == 0 && after != 0) irr_ |= uint8_t(1u << irq);
}

uint8_t Pic8259::read(uint16_t port) const {
  if (port == kMaskPort) return mask_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::write(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose what port 0x20 reads
    if (value & 0x02) read_isr_ = value & 0x01;
    return;
  }
  if ((value & 0x18) != 0) return;  // ICW1: the BIOS programmed the chip already
  switch (value & 0xE0) {           // OCW2
    case 0x20:                      // non-specific EOI: the highest in service
      if (isr_) isr_ &= uint8_t(isr_ - 1);
      ++eoi_count_;
      break;
    case 0x60:  // specific EOI
      isr_ &= uint8_t(~(1u << (value & 7)));
      ++eoi_count_;
      break;
    default:
      break;
  }
}

void Pic8259::acknowledge(int irq) {
  uint8_t bit = uint8_t(1u << irq);
  irr_ &= uint8_t(~bit);
  isr_ |= bit;
}

}  // namespace pc
