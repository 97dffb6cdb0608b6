// The transmit and receive rings shared between the main line and serial_isr;
// XON and XOFF are the wire's, in protocol/modem_constants.h.
#ifndef FWX_SERIAL_RINGS_H
#define FWX_SERIAL_RINGS_H

#include <stdint.h>

enum { TX_RING_SIZE = 8192, RX_RING_SIZE = 2048 };

struct TxRingRecord {
  volatile uint8_t storage[TX_RING_SIZE];
  volatile uint16_t head;
  volatile uint16_t tail;
};

struct RxRingRecord {
  volatile uint8_t storage[RX_RING_SIZE];
  volatile uint16_t head;
  volatile uint16_t tail;
};

extern TxRingRecord TxRing;
extern RxRingRecord RxRing;
extern volatile uint8_t tx_busy;
extern volatile uint8_t xoff_received;
// Bytes received while RxRing was full and dropped; stops at 65535.
extern volatile uint16_t rx_overruns;

bool tx_enqueue(uint8_t byte);  // true: backlog (more than 10 bytes held)
void tx_kick(void);
uint16_t tx_pending(void);
int16_t serial_put(uint16_t value);  // -1 queued and kicked, 0 queued with backlog
bool rx_dequeue(uint8_t *byte);      // false: RxRing empty
int16_t serial_get(uint8_t *place);  // -1 a byte taken, 0 empty

#endif
