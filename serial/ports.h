// The PC's I/O ports that the serial driver reaches: the 8250's registers,
// relative to PortSettings.base_address, and the master 8259's two ports.
#ifndef FWX_SERIAL_PORTS_H
#define FWX_SERIAL_PORTS_H

#include <stdint.h>

#include "platform/platform.h"

enum UartRegister : uint16_t {
  UART_RBR = 0,  // read; THR on write; DLL with DLAB set
  UART_THR = 0,
  UART_DLL = 0,
  UART_IER = 1,  // DLM with DLAB set
  UART_DLM = 1,
  UART_IIR = 2,  // read; FCR on write
  UART_FCR = 2,
  UART_LCR = 3,
  UART_MCR = 4,
  UART_LSR = 5,
  UART_MSR = 6,
};

enum : uint16_t { PIC_COMMAND = 0x20, PIC_MASK = 0x21 };
enum : uint8_t { PIC_VECTOR_BASE = 8, NON_SPECIFIC_EOI = 0x20 };

inline void pic_end_of_interrupt(void) { port_out(PIC_COMMAND, NON_SPECIFIC_EOI); }

#endif
