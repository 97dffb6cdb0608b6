// The emulated PC the core runs on under Linux: clock, vector table, 8259,
// 8250 UARTs, timer tick, keyboard controller and text console. One machine,
// single threaded and deterministic: interrupts are delivered only inside
// platform calls, and only while the interrupt-enable flag is set.
#ifndef FWX_PC_MACHINE_H
#define FWX_PC_MACHINE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pc/line.h"
#include "platform/platform.h"

namespace pc {

enum class ClockMode {
  Virtual,  // a wait pass jumps to the next event
  Real,     // a wait pass sleeps until the next event or outside input
};

struct UartPlacement {
  uint16_t base;
  uint8_t irq;
};

// The four standard COM ports, all on the one line.
std::vector<UartPlacement> standard_com_ports();

// What the program last wrote to a UART's control registers.
struct UartRegisters {
  uint8_t ier;
  uint8_t fcr;
  uint8_t lcr;
  uint8_t mcr;
  uint16_t divisor;
  bool operator==(const UartRegisters &) const = default;
};

struct Cell {
  uint8_t character;  // code page 437
  uint8_t attribute;
};

// The k-th BIOS timer tick after boot: 1193182 / 65536 Hz, to the picosecond.
constexpr Picos tick_time(uint64_t k) {
  return Picos((unsigned __int128)k * 65536 * kPicosPerSecond / 1193182);
}

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kNormalAttribute = 0x07;

// Told of every change of the console model, so a terminal can show it.
class ConsoleObserver {
 public:
  virtual ~ConsoleObserver() = default;
  // A character written as teletype output at the cursor (standard output on
  // the console, the echo, direct console output): CR, LF and BS act.
  virtual void tty_output(uint8_t c) = 0;
  // Anything else: positioned writes, clear, attribute, cursor shape.
  virtual void screen_changed() = 0;
};

class Machine {
 public:
  // Replaces the current machine by a freshly booted one and returns it.
  static Machine &boot(ClockMode mode, std::vector<UartPlacement> uarts = standard_com_ports());
  // The machine the platform calls act on; boots a virtual one if none yet.
  static Machine &current();

  virtual ~Machine() = default;

  virtual ClockMode clock_mode() const = 0;
  virtual Picos now() const = 0;
  virtual uint64_t timer_ticks() const = 0;  // IRQ 0 interrupts so far

  // The line on every UART; not owned. nullptr: nothing on the line.
  virtual void attach_line(Peer *peer) = 0;

  // Waits for outside input (terminal keys, line bytes) for at most
  // `max_wait` (kNever: until some arrives), feeding it into the machine.
  // Called on every wait pass of the real clock that has time to spare, and
  // on either clock when the core waits for a key and none is buffered.
  // Without a hook the virtual clock has no source of keys: a key read that
  // finds the buffer empty answers 'N', as after end_of_key_input().
  virtual void set_idle_hook(std::function<void(Picos max_wait)> hook) = 0;
  // No key will ever come again (standard input has ended): a key read that
  // finds the buffer empty then answers 'N'.
  virtual void end_of_key_input() = 0;

  // Runs wait passes until `duration` of emulated time has passed.
  virtual void run_for(Picos duration) = 0;

  // ---- inspection, for tests and the host
  virtual FarAddress vector(uint8_t n) const = 0;
  virtual uint8_t pic_mask() const = 0;
  virtual uint64_t bios_user_tick_calls() const = 0;  // default INT 1Ch handler
  virtual FarAddress bios_handler_address(uint8_t vector) const = 0;
  virtual uint64_t eoi_count() const = 0;
  virtual bool break_checking_on() const = 0;  // as the program last set it
  // Read without the side effects of port reads; FCR is write-only on the chip.
  virtual UartRegisters uart_registers(uint16_t base) const = 0;

  // A far address of its own for a host function, so a test can put its own
  // interrupt routine into the vector table; the same function, the same address.
  virtual FarAddress host_routine(void (*routine)()) = 0;

  // ---- the keyboard: make and break codes go through the controller
  virtual void type_key(uint8_t ascii) = 0;  // Ctrl and Shift added as the character needs
  virtual void type_ctrl_break() = 0;
  virtual bool break_requested() const = 0;

  // ---- the text console model
  virtual Cell cell(int column, int row) const = 0;  // 0-based
  virtual int cursor_column() const = 0;             // 0-based
  virtual int cursor_row() const = 0;
  virtual bool cursor_visible() const = 0;
  virtual uint8_t attribute() const = 0;
  virtual void set_console_observer(ConsoleObserver *observer) = 0;
  // BIOS teletype output; the host sends standard output here when it is the console.
  virtual void tty_write(uint8_t c) = 0;
};

}  // namespace pc

#endif
