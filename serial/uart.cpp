#include "serial/uart.h"

#include "run/settings.h"
#include "serial/ports.h"

FarAddress saved_irq_vector;
FarAddress saved_tick_vector;

namespace {

enum : uint8_t {
  TICK_VECTOR = 0x1C,
  IER_RECEIVED_AND_THR_EMPTY = 0x03,
  FCR_FIFOS_OFF = 0x00,
  LCR_8N1 = 0x03,
  LCR_DLAB = 0x80,
  MCR_DTR_RTS_OUT2 = 0x0B,
  LSR_TRANSMITTER_EMPTY = 0x40,
};

uint8_t irq_vector(void) { return static_cast<uint8_t>(PortSettings.irq + PIC_VECTOR_BASE); }
uint8_t irq_bit(void) { return static_cast<uint8_t>(1u << PortSettings.irq); }

// The IRQ's mask bit as serial_open found it: IRQ 2 is the cascade of an AT's
// second 8259, and masking it on the way out would cut off IRQs 8 to 15.
uint8_t saved_irq_mask_bit;

}  // namespace

void reset_uart_state(void) {
  saved_irq_vector = {};
  saved_tick_vector = {};
  saved_irq_mask_bit = 0;
}

void serial_open(void) {
  uint8_t vector = irq_vector();
  uint16_t base = PortSettings.base_address;
  interrupts_disable();
  saved_irq_vector = vector_read(vector);
  saved_tick_vector = vector_read(TICK_VECTOR);
  vector_write(TICK_VECTOR, routine_address(ROUTINE_TICK));
  vector_write(vector, routine_address(ROUTINE_SERIAL));
  port_in(base + UART_RBR);  // a byte left over from before
  port_out(base + UART_IER, IER_RECEIVED_AND_THR_EMPTY);
  port_in(base + UART_IER);
  port_in(base + UART_IIR);  // acknowledges the THR-empty interrupt just raised
  port_out(base + UART_FCR, FCR_FIFOS_OFF);
  set_divisor();
  port_out(base + UART_LCR, LCR_8N1);
  port_out(base + UART_MCR, MCR_DTR_RTS_OUT2);
  port_in(base + UART_MCR);
  port_in(base + UART_LSR);  // stale line and modem status changes
  port_in(base + UART_MSR);
  const uint8_t mask = port_in(PIC_MASK);
  saved_irq_mask_bit = mask & irq_bit();
  port_out(PIC_MASK, static_cast<uint8_t>(mask & ~irq_bit()));
  pic_end_of_interrupt();
  interrupts_enable();
}

void serial_close(void) {
  interrupts_disable();
  vector_write(TICK_VECTOR, saved_tick_vector);
  vector_write(irq_vector(), saved_irq_vector);
  port_out(PIC_MASK, static_cast<uint8_t>((port_in(PIC_MASK) & ~irq_bit()) | saved_irq_mask_bit));
  pic_end_of_interrupt();
  interrupts_enable();
}

// With DLAB set, offsets 0 and 1 are the divisor latch, not RBR, THR and IER:
// serial_isr must not run until LCR is back.
void set_divisor(void) {
  uint16_t base = PortSettings.base_address;
  bool enabled = interrupts_enabled();
  interrupts_disable();
  uint8_t lcr = port_in(base + UART_LCR);
  port_out(base + UART_LCR, static_cast<uint8_t>(lcr | LCR_DLAB));
  port_out(base + UART_DLL, PortSettings.divisor);
  port_out(base + UART_DLM, 0);
  port_out(base + UART_LCR, lcr);
  interrupts_restore(enabled);
}

bool transmitter_empty(void) {
  return (port_in(PortSettings.base_address + UART_LSR) & LSR_TRANSMITTER_EMPTY) != 0;
}
