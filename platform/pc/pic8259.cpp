#include "platform/pc/pic8259.h"

namespace pc {

namespace {

// Bits 3 and 4 of a command tell ICW1 (bit 4), OCW3 (bit 3) and OCW2 (neither) apart.
enum : uint8_t {
  PIC_CMD_KIND = 0x18,
  PIC_CMD_OCW2 = 0x00,
  PIC_CMD_OCW3 = 0x08,
  PIC_OCW2_ACTION = 0xE0,  // rotate, select and EOI bits
  PIC_OCW2_SPECIFIC_EOI = 0x60,
  PIC_OCW2_LEVEL = 0x07,  // the IRQ a specific EOI ends
  PIC_OCW3_READ_SELECT = 0x02,  // the read choice below is valid
  PIC_OCW3_READ_ISR = 0x01,     // read ISR rather than IRR
};

}  // namespace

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
  if ((value & PIC_CMD_KIND) == PIC_CMD_OCW3) {  // choose what the command port reads
    if (value & PIC_OCW3_READ_SELECT) read_isr_ = value & PIC_OCW3_READ_ISR;
    return;
  }
  if ((value & PIC_CMD_KIND) != PIC_CMD_OCW2) return;  // ICW1: the BIOS programmed the chip already
  switch (value & PIC_OCW2_ACTION) {
    case kNonSpecificEoi:  // the highest in service
      if (isr_) isr_ &= uint8_t(isr_ - 1);
      ++eoi_count_;
      break;
    case PIC_OCW2_SPECIFIC_EOI:
      isr_ &= uint8_t(~(1u << (value & PIC_OCW2_LEVEL)));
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
