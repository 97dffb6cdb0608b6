#include "serial/rings.h"

#include "platform/platform.h"  // serial_isr is declared here
#include "protocol/modem_constants.h"
#include "run/settings.h"
#include "serial/ports.h"

TxRingRecord TxRing;
RxRingRecord RxRing;
volatile uint8_t tx_busy;
volatile uint8_t xoff_received;

void reset_rings_state(void) {
  TxRing.head = 0;
  TxRing.tail = 0;
  RxRing.head = 0;
  RxRing.tail = 0;
  tx_busy = 0;
  xoff_received = 0;
}

namespace {

static_assert((TX_RING_SIZE & (TX_RING_SIZE - 1)) == 0, "ring sizes are powers of two");
static_assert((RX_RING_SIZE & (RX_RING_SIZE - 1)) == 0, "ring sizes are powers of two");

enum : uint8_t { IIR_NONE_PENDING = 0x01, IIR_THR_EMPTY = 0x02, IIR_RECEIVED = 0x04 };

// tx_busy and tail are in place before THR is written, so the THR-empty
// interrupt that follows the write finds them. `tail` is TxRing.tail.
[[gnu::always_inline]] inline void send_at(uint16_t tail) {
  tx_busy = 1;
  uint8_t byte = TxRing.storage[tail];
  TxRing.tail = ring_advance(tail, TX_RING_SIZE);
  port_out(PortSettings.base_address + UART_THR, byte);
}

void transmit_step(void) {
  uint16_t tail = TxRing.tail;
  if (xoff_received != 0 || TxRing.head == tail) {
    tx_busy = 0;
    return;
  }
  send_at(tail);
}

// Out of line, and the base address read again after it: the registers it
// needs would otherwise be saved on every transmit interrupt too.
[[gnu::noinline]] void receive_step(void) {
  uint8_t byte = port_in(PortSettings.base_address + UART_RBR);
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
  uint16_t next = ring_advance(head, RX_RING_SIZE);
  // Storing into the last free place would make a full ring read as empty:
  // the byte is dropped.
  if (next == RxRing.tail) return;
  RxRing.storage[head] = byte;
  RxRing.head = next;
}

}  // namespace

void tx_send_at_tail(void) { send_at(TxRing.tail); }

int16_t serial_put(uint16_t value) {
  if (tx_enqueue(static_cast<uint8_t>(value & 0xFF))) return 0;
  tx_kick();
  return -1;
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
      receive_step();
      base = PortSettings.base_address;
    } else {
      break;
    }
  }
  // One EOI for everything handled in this entry.
  pic_end_of_interrupt();
}
