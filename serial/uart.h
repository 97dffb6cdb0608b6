// Opening and closing the serial port: UART, 8259 and the two vectors.
#ifndef FWX_SERIAL_UART_H
#define FWX_SERIAL_UART_H

#include "platform/platform.h"

extern FarAddress saved_irq_vector;
extern FarAddress saved_tick_vector;
// Back to the values of program start, for a process that runs the core more than once.
void reset_uart_state(void);

void serial_open(void);
void serial_close(void);
void set_divisor(void);
// True when THR and the shift register are both empty: every byte handed to
// the UART is on the line.
bool transmitter_empty(void);

#endif
