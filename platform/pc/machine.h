// The emulated PC the core runs on under Linux: the bus and the clock, the
// vector table, the 8259, the 8250 UARTs, the timer tick, the keyboard
// controller, the text console and the emulated BIOS. One machine, single
// threaded and deterministic: interrupts are delivered only inside platform
// calls, and only while the interrupt-enable flag is set.
#ifndef FWX_PC_MACHINE_H
#define FWX_PC_MACHINE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "line/peer.h"
#include "platform/pc/emulated_bios.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/text_console.h"
#include "platform/pc/uart8250.h"
#include "platform/platform.h"

namespace pc {

enum class ClockMode {
  Virtual,  // a wait pass jumps to the next event
  Real,     // a wait pass sleeps until the next event or outside input
};

// How far the real clock lets emulated time fall behind the wall clock before
// it wakes to catch up, unless told otherwise: fewer wakeups, bytes leaving
// in bursts of this length.
constexpr line::Picos kRealClockBatch = line::kPicosPerSecond / 500;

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

class Machine final : private line::LineSink {
 public:
  Machine(ClockMode mode, const std::vector<UartPlacement> &uarts);

  // Replaces the current machine by a freshly booted one, with the core back
  // at its state of program start (reset_core), and returns it: what a host
  // does before each run of the core.
  static Machine &boot(ClockMode mode, std::vector<UartPlacement> uarts = standard_com_ports());
  // The machine the platform calls act on; if none yet, a virtual one,
  // switched on under the core as it is. Inline: every platform call asks.
  static Machine &current() { return current_ ? *current_ : boot_virtual(); }

  ClockMode clock_mode() const { return mode_; }
  // Once nothing real hangs on the line any more (it was lost), nothing is
  // left to wait for in real time: the program's time-outs run out at once.
  void continue_on_virtual_clock() { mode_ = ClockMode::Virtual; }
  line::Picos now() const { return now_; }
  uint64_t timer_ticks() const { return timer_interrupts_; }  // IRQ 0 interrupts so far

  // The line on every UART; not owned. nullptr: nothing on the line.
  void attach_line(line::Peer *peer) { peer_ = peer; }

  // Waits for outside input (terminal keys, line bytes) for at most
  // `max_wait` (kNever: until some arrives), feeding it into the machine.
  // Called on every wait pass of the real clock that has time to spare, and
  // on either clock when the core waits for a key and none is buffered.
  // Without a hook the virtual clock has no source of keys: a key read that
  // finds the buffer empty answers 'N', as after end_of_key_input().
  void set_idle_hook(std::function<void(line::Picos max_wait)> hook) { idle_hook_ = std::move(hook); }
  // The emulated time at which outside input that comes now enters: the wall
  // clock, but before the next event still to run, so that on a clock running
  // behind (see kRealClockBatch) an XOFF stops the bytes not yet sent, as on
  // a UART, and an XON does not release a burst of them. The virtual clock: now().
  line::Picos input_time() const;
  // No key will ever come again (standard input has ended): a key read that
  // finds the buffer empty then answers 'N'.
  void end_of_key_input() { bios_.end_of_key_input(); }

  // A line that cannot take bursts (a serial device, whose kernel sends at the
  // line rate) needs the real clock kept to the wall clock: batch 0.
  void set_real_clock_batch(line::Picos batch) { real_clock_batch_ = batch; }

  // How far the real clock has run late: the most an event ran behind the
  // wall clock beyond the batch window it lets emulated time fall behind.
  line::Picos largest_lag() const { return largest_lag_; }
  // Told when the machine has caught up after running late by more than a
  // few byte times, with the largest lag of that stretch and the time.
  void on_lateness(std::function<void(line::Picos lag, line::Picos at)> handler) {
    lateness_handler_ = std::move(handler);
  }

  // Runs wait passes until `duration` of emulated time has passed.
  void run_for(line::Picos duration);

  // ---- the platform calls
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);
  bool interrupts_on() const { return if_; }
  void set_interrupts(bool enabled);
  FarAddress read_vector(uint8_t n) const;
  void write_vector(uint8_t n, FarAddress address);
  void interrupt_call(FarAddress address);
  void wait_pass() { pass(line::kNever); }
  TextConsole &console() { return console_; }
  bool key_waiting();
  uint8_t read_key() { return bios_.read_key(); }
  void set_break_checking(bool on) { bios_.set_break_checking(on); }
  void set_break_handler(int (*handler)(void)) { bios_.set_break_handler(handler); }
  // A break request waits for a platform call outside every interrupt routine.
  void check_break() {
    if (if_ && depth_ == 0 && bios_.break_requested()) bios_.deliver_break();
  }
  static FarAddress routine_address_of(Routine routine);

  // ---- inspection, for tests and the host
  FarAddress vector(uint8_t n) const { return read_vector(n); }
  uint8_t pic_mask() const { return pic_.mask(); }
  uint64_t bios_user_tick_calls() const { return bios_.user_tick_calls(); }  // default INT 1Ch handler
  static FarAddress bios_handler_address(uint8_t vector) { return EmulatedBios::handler_address(vector); }
  uint64_t eoi_count() const { return pic_.eoi_count(); }
  bool break_checking_on() const { return bios_.break_checking_on(); }  // as the program last set it
  // Read without the side effects of port reads; FCR is write-only on the chip.
  UartRegisters uart_registers(uint16_t base) const;
  // No UART has a byte left to put on the line.
  bool transmitters_empty() const;

  // A far address of its own for a host function, so a test can put its own
  // interrupt routine into the vector table; the same function, the same address.
  FarAddress host_routine(void (*routine)());

  // ---- the keyboard: make and break codes go through the controller
  void type_key(uint8_t ascii);  // Ctrl and Shift added as the character needs
  void type_ctrl_break();
  bool break_requested() const { return bios_.break_requested(); }

  // ---- the text console model
  Cell cell(int column, int row) const { return console_.cell(column, row); }  // 0-based
  int cursor_column() const { return console_.cursor_column(); }              // 0-based
  int cursor_row() const { return console_.cursor_row(); }
  bool cursor_visible() const { return console_.cursor_visible(); }
  uint8_t attribute() const { return console_.attribute(); }
  void set_console_observer(ConsoleObserver *observer) { console_.set_observer(observer); }
  // BIOS teletype output; the host sends standard output here when it is the console.
  void tty_write(uint8_t c) { console_.teletype(c); }

 private:
  friend class EmulatedBios;  // runs on this processor: IF, the idle hook, the clock

  static inline Machine *current_ = nullptr;  // owned by power_on()
  static Machine &boot_virtual();
  static Machine &power_on(ClockMode mode, const std::vector<UartPlacement> &uarts);

  // Interrupts and breaks are taken here, at the end of every platform call
  // that can let them in.
  void service() {
    if (if_ && pic_.has_request()) deliver_interrupts();
    check_break();
  }
  void deliver_interrupts();
  void run_routine(FarAddress address);

  // One wait pass that lets time run at most to `limit`.
  void pass(line::Picos limit);
  // The earliest event and whose it is: a UART's shift (its index), the
  // line or the tick. Small enough to go in registers.
  enum : int32_t { kTickEvent = -1, kLineEvent = -2 };
  struct Upcoming {
    line::Picos at;
    int32_t source;
  };
  Upcoming upcoming() const;
  line::Picos next_event() const { return upcoming().at; }
  void step_to(line::Picos target, Upcoming next);
  void tick();
  void arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  void take_arrivals();
  line::Picos clock_now() const;
  void idle(line::Picos max_wait);
  void note_lag(line::Picos due, line::Picos real);
  void caught_up();

  ClockMode mode_;
  const std::chrono::steady_clock::time_point origin_;
  line::Picos now_ = 0;
  line::Picos real_clock_batch_ = kRealClockBatch;
  line::Picos largest_lag_ = 0;
  line::Picos stretch_lag_ = 0;  // the largest of the late stretch still on, 0: none
  std::function<void(line::Picos, line::Picos)> lateness_handler_;

  Pic8259 pic_;
  std::vector<std::unique_ptr<Uart8250>> uarts_;
  std::vector<uint8_t> port_owner_;  // per port: 0 none, then kPic, kKeyboard, kFirstUart + index
  KeyboardController keyboard_;
  TextConsole console_;
  EmulatedBios bios_;
  uint8_t memory_[1024] = {};  // the vector table at linear 0

  bool if_ = true;
  int depth_ = 0;  // interrupt routines running

  uint64_t ticks_raised_ = 0;
  line::Picos next_tick_;
  uint64_t timer_interrupts_ = 0;

  line::Peer *peer_ = nullptr;
  struct Arrival {
    uint8_t byte;
    uint32_t bit_rate;
    line::Picos at;
  };
  std::vector<Arrival> arrivals_;
  std::function<void(line::Picos)> idle_hook_;

  std::vector<void (*)()> host_routines_;
};

}  // namespace pc

#endif
