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
// Back to the values of program start, for a process that runs the core more than once.
void reset_rings_state(void);

enum { TX_BACKLOG = 10 };  // more than this many held bytes is backlog

inline uint16_t ring_advance(uint16_t position, uint16_t size) {
  return static_cast<uint16_t>((position + 1) & (size - 1));
}

// Sends the byte at TxRing's tail: tx_kick's and the transmit interrupt's
// one way to the UART.
void tx_send_at_tail(void);

// The main line makes these calls for every image byte, so they are always
// inline: on a slow PC a call costs as much as their work.
[[gnu::always_inline]] inline uint16_t tx_pending(void) {
  uint16_t head = TxRing.head;
  uint16_t tail = TxRing.tail;
  return static_cast<uint16_t>((head - tail) & (TX_RING_SIZE - 1));
}

// true: backlog (more than 10 bytes held), or a full ring, which drops the
// byte; the caller drains the ring either way.
[[gnu::always_inline]] inline bool tx_enqueue(uint8_t byte) {
  uint16_t head = TxRing.head;
  uint16_t tail = TxRing.tail;
  uint16_t next = ring_advance(head, TX_RING_SIZE);
  // A full ring drops the byte rather than overwrite one not yet sent.
  if (next == tail) return true;
  TxRing.storage[head] = byte;
  TxRing.head = next;
  // Counted from the tail as read: the interrupts may have taken more since,
  // so the backlog is never understated.
  return static_cast<uint16_t>((next - tail) & (TX_RING_SIZE - 1)) > TX_BACKLOG;
}

// The flags only ever hold 0 or 1; a test against 0 is the shorter code.
[[gnu::always_inline]] inline void tx_kick(void) {
  if (tx_busy != 0) return;
  if (xoff_received != 0) return;
  if (TxRing.head == TxRing.tail) return;
  tx_send_at_tail();
}

// false: RxRing empty
[[gnu::always_inline]] inline bool rx_dequeue(uint8_t *byte) {
  uint16_t tail = RxRing.tail;
  if (RxRing.head == tail) return false;
  *byte = RxRing.storage[tail];
  RxRing.tail = ring_advance(tail, RX_RING_SIZE);
  return true;
}

int16_t serial_put(uint16_t value);  // -1 queued and kicked, 0 queued with backlog
int16_t serial_get(uint8_t *place);  // -1 a byte taken, 0 empty

#endif
