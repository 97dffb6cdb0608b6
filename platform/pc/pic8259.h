// The master 8259 interrupt controller as the PC wires it: edge-triggered,
// fully nested, vector base 8. Lines are driven by the devices; a rising edge
// latches the request.
#ifndef FWX_PC_PIC8259_H
#define FWX_PC_PIC8259_H

#include <cstdint>

namespace pc {

class Pic8259 {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint8_t kNonSpecificEoi = 0x20;  // OCW2
  static constexpr uint8_t kPowerOnMask = 0xF8;  // IRQ 0, 1 and 2 unmasked
  static constexpr uint8_t kVectorBase = 8;

  // `source` is one bit per device, so several devices can share one IRQ line.
  void set_line(uint8_t irq, uint32_t source, bool high);
  // A short pulse, as the timer's output gives.
  void pulse(uint8_t irq) { irr_ |= uint8_t(1u << irq); }

  uint8_t read(uint16_t port) const;
  void write(uint16_t port, uint8_t value);

  // The IRQ the processor would take now, or -1: the highest-priority
  // unmasked request above every one in service.
  int deliverable() const {
    uint8_t pending = irr_ & ~mask_;
    if (pending == 0) return -1;
    int irq = __builtin_ctz(pending);
    return (isr_ & ((2u << irq) - 1)) ? -1 : irq;
  }
  bool has_request() const { return (irr_ & ~mask_) != 0; }
  void acknowledge(int irq);

  uint8_t mask() const { return mask_; }
  uint8_t in_service() const { return isr_; }
  uint64_t eoi_count() const { return eoi_count_; }

 private:
  uint8_t mask_ = kPowerOnMask;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  bool read_isr_ = false;  // OCW3 register selection for reads of the command port
  uint32_t sources_[8] = {};
  uint64_t eoi_count_ = 0;
};

}  // namespace pc

#endif
