// The emulated PC behind Machine: the bus, the devices, the vector table and
// the emulated BIOS handlers, the clock and its event loop. The platform
// functions of the PC reach it through PcMachine::current_pc().
#ifndef FWX_PC_PC_MACHINE_H
#define FWX_PC_PC_MACHINE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/pc/keyboard_controller.h"
#include "platform/pc/machine.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/text_console.h"
#include "platform/pc/uart8250.h"

namespace pc {

class PcMachine final : public Machine, private LineSink {
 public:
  PcMachine(ClockMode mode, const std::vector<UartPlacement> &uarts);

  static PcMachine &current_pc() { return current_ ? *current_ : boot_default(); }
  static void make_current(std::unique_ptr<PcMachine> machine);
  static FarAddress routine_address_of(Routine routine);

  // ---- the platform calls
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);
  bool interrupts_on() const { return if_; }
  void set_interrupts(bool enabled);
  FarAddress read_vector(uint8_t n) const;
  void write_vector(uint8_t n, FarAddress address);
  void interrupt_call(FarAddress address);
  void wait_pass() { pass(kNever); }
  TextConsole &console() { return console_; }
  bool key_waiting();
  uint8_t read_key();
  void set_break_checking(bool on) { break_checking_ = on; }
  void set_break_handler(int (*handler)(void)) { break_handler_ = handler; }
  // A break request waits for a platform call outside every interrupt routine.
  void check_break() {
    if (break_pending_ && if_ && depth_ == 0) deliver_break();
  }

  // ---- Machine
  ClockMode clock_mode() const override { return mode_; }
  Picos now() const override { return now_; }
  uint64_t timer_ticks() const override { return timer_interrupts_; }
  void attach_line(Peer *peer) override { peer_ = peer; }
  void set_idle_hook(std::function<void(Picos max_wait)> hook) override { idle_hook_ = std::move(hook); }
  void end_of_key_input() override { keys_ended_ = true; }
  void run_for(Picos duration) override;
  FarAddress vector(uint8_t n) const override { return read_vector(n); }
  uint8_t pic_mask() const override { return pic_.mask(); }
  uint64_t bios_user_tick_calls() const override { return user_tick_calls_; }
  FarAddress bios_handler_address(uint8_t vector) const override;
  uint64_t eoi_count() const override { return pic_.eoi_count(); }
  bool break_checking_on() const override { return break_checking_; }
  UartRegisters uart_registers(uint16_t base) const override;
  FarAddress host_routine(void (*routine)()) override;
  void type_key(uint8_t ascii) override;
  void type_ctrl_break() override;
  bool break_requested() const override { return break_pending_; }
  Cell cell(int column, int row) const override { return console_.cell(column, row); }
  int cursor_column() const override { return console_.cursor_column(); }
  int cursor_row() const override { return console_.cursor_row(); }
  bool cursor_visible() const override { return console_.cursor_visible(); }
  uint8_t attribute() const override { return console_.attribute(); }
  void set_console_observer(ConsoleObserver *observer) override { console_.set_observer(observer); }
  void tty_write(uint8_t c) override { console_.teletype(c); }

 private:
  static PcMachine &boot_default();

  // Interrupts and breaks are taken here, at the end of every platform call
  // that can let them in.
  void service() {
    if (if_ && pic_.has_request()) deliver_interrupts();
    check_break();
  }
  void deliver_interrupts();
  void deliver_break();
  void run_routine(FarAddress address);
  void bios_handler(uint8_t vector);
  // The BIOS handlers end their IRQ through the bus, as real code does.
  void end_of_interrupt() { port_out(Pic8259::kCommandPort, Pic8259::kNonSpecificEoi); }
  void bios_keyboard();
  void push_key(uint8_t ascii);

  // One wait pass that lets time run at most to `limit`.
  void pass(Picos limit);
  Picos next_event() const;
  void step_to(Picos target);
  void tick();
  void arrive(uint8_t byte, uint32_t bit_rate, Picos at) override;
  void take_arrivals();
  Picos clock_now() const;
  void idle(Picos max_wait);

  static inline PcMachine *current_ = nullptr;

  const ClockMode mode_;
  const std::chrono::steady_clock::time_point origin_;
  Picos now_ = 0;

  Pic8259 pic_;
  std::vector<std::unique_ptr<Uart8250>> uarts_;
  std::vector<uint8_t> port_owner_;  // per port: 0 none, then kPic, kKeyboard, kFirstUart + index
  KeyboardController keyboard_;
  ScanCodeTranslator translator_;
  TextConsole console_;
  uint8_t memory_[1024] = {};  // the vector table at linear 0

  bool if_ = true;
  int depth_ = 0;  // interrupt routines running
  bool break_pending_ = false;
  bool in_break_handler_ = false;
  bool break_checking_ = true;
  int (*break_handler_)(void) = nullptr;

  uint64_t ticks_raised_ = 0;
  Picos next_tick_;
  uint64_t timer_interrupts_ = 0;
  uint64_t user_tick_calls_ = 0;

  Peer *peer_ = nullptr;
  struct Arrival {
    uint8_t byte;
    uint32_t bit_rate;
    Picos at;
  };
  std::vector<Arrival> arrivals_;
  std::function<void(Picos)> idle_hook_;

  static constexpr int kKeyBuffer = 16;  // the BIOS ring keeps one place free
  uint8_t keys_[kKeyBuffer] = {};
  int key_head_ = 0;
  int key_tail_ = 0;
  bool keys_ended_ = false;

  std::vector<void (*)()> host_routines_;
};

}  // namespace pc

#endif
