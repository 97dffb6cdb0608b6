#include "serial/rings.h"

#include "platform/platform.h"  // serial_isr is declared here
#include "protocol/modem_constants.h"
#include "run/settings.h"
#include "serial/ports.h"

TxRingRecord TxRing;
RxRingRecord RxRing;
volatile uint8_t tx_busy;
volatile uint8_t xoff_received;
volatile uint16_t rx_overruns;

namespace {

static_assert((TX_RING_SIZE & (TX_RING_SIZE - 1)) == 0, "ring sizes are powers of two");
static_assert((RX_RING_SIZE & (RX_RING_SIZE - 1)) == 0, "ring sizes are powers of two");

enum { TX_BACKLOG = 10 };  // more than this many held bytes is backlog
enum : uint8_t { IIR_NONE_PENDING = 0x01, IIR_THR_EMPTY = 0x02, IIR_RECEIVED = 0x04 };

uint16_t advance(uint16_t position, uint16_t size) {
  return static_cast<uint16_t>((position + 1) & (size - 1));
}

// Shared by tx_kick and the transmit step. tx_busy and tail are in place
// before THR is written, so the THR-empty interrupt that follows the write
// finds them.
void send_byte_at_tail(void) {
  tx_busy = 1;
  uint16_t tail = TxRing.tail;
  uint8_t byte = TxRing.storage[tail];
  TxRing.tail = advance(tail, TX_RING_SIZE);
  port_out(PortSettings.base_address + UART_THR, byte);
}

void transmit_step(void) {
  if (xoff_received == 1 || TxRing.head == TxRing.tail) {
    tx_busy = 0;
    return;
  }
  send_byte_at_tail();
}

void receive_step(uint16_t base) {
  uint8_t byte = port_in(base + UART_RBR);
  if (RunFlags.honour_xon_xoff & 1) {
    if (byte == XOFF) {
      xoff_received = 1;
      return;
    }
    if (byte == XON) {
      xoff_received = 0;
      return;
    }
  }
  uint16_t head = RxRing.head;
  uint16_t next = advance(head, RX_RING_SIZE);
  // Storing into the last free place would make a full ring read as empty.
  if (next == RxRing.tail) {
    uint16_t overruns = rx_overruns;
    if (overruns != 0xFFFF) rx_overruns = overruns + 1;
    return;
  }
  RxRing.storage[head] = byte;
  RxRing.head = next;
}

}  // namespace

bool tx_enqueue(uint8_t byte) {
  uint16_t head = TxRing.head;
  uint16_t next = advance(head, TX_RING_SIZE);
  // A full ring drops the byte rather than overwrite one not yet sent.
  if (next != TxRing.tail) {
    TxRing.storage[head] = byte;
    TxRing.head = next;
  }
  return tx_pending() > TX_BACKLOG;
}

void tx_kick(void) {
  if (tx_busy == 1) return;
  if (xoff_received == 1) return;
  if (TxRing.head == TxRing.tail) return;
  send_byte_at_tail();
}

uint16_t tx_pending(void) {
  uint16_t head = TxRing.head;
  uint16_t tail = TxRing.tail;
  return static_cast<uint16_t>((head - tail) & (TX_RING_SIZE - 1));
}

int16_t serial_put(uint16_t value) {
  if (tx_enqueue(static_cast<uint8_t>(value & 0xFF))) return 0;
  tx_kick();
  return -1;
}

bool rx_dequeue(uint8_t *byte) {
  uint16_t tail = RxRing.tail;
  if (RxRing.head == tail) return false;
  *byte = RxRing.storage[tail];
  RxRing.tail = advance(tail, RX_RING_SIZE);
  return true;
}

int16_t serial_get(uint8_t *place) { return rx_dequeue(place) ? -1 : 0; }

void serial_isr(void) {
  uint16_t base = PortSettings.base_address;
  for (;;) {
    uint8_t pending = port_in(base + UART_IIR) & 0x07;
    if (pending & IIR_NONE_PENDING) break;
    if (pending & IIR_THR_EMPTY) {
      transmit_step();
    } else if (pending & IIR_RECEIVED) {
      receive_step(base);
    } else {
      break;
    }
  }
  // One EOI for everything handled in this entry.
  pic_end_of_interrupt();
}
