// The emulated BIOS: one handler per vector in the ROM, the timer tick chain
// to INT 1Ch, the keyboard interrupt and its key buffer, the key read, and
// the delivery of a break request to the program's handler.
#ifndef FWX_PC_EMULATED_BIOS_H
#define FWX_PC_EMULATED_BIOS_H

#include <cstdint>

#include "platform/pc/scan_codes.h"
#include "platform/platform.h"

namespace pc {

class Machine;

class EmulatedBios {
 public:
  // The BIOS runs on `machine`'s processor and reaches the devices through its bus.
  explicit EmulatedBios(Machine &machine) : machine_(machine) {}

  static FarAddress handler_address(uint8_t vector);
  // The vector whose handler is at `address`; false if none is there.
  static bool handler_at(FarAddress address, uint8_t &vector);
  void run_handler(uint8_t vector);

  bool key_buffered() const { return key_head_ != key_tail_; }
  // Waits for a key with interrupts enabled; 'N' once no key can come.
  uint8_t read_key();
  void end_of_key_input() { keys_ended_ = true; }

  bool break_requested() const { return break_pending_; }
  // Runs the program's break handler for a request waiting, unless it is running already.
  void deliver_break();
  void set_break_checking(bool on) { break_checking_ = on; }
  bool break_checking_on() const { return break_checking_; }
  void set_break_handler(int (*handler)(void)) { break_handler_ = handler; }

  uint64_t user_tick_calls() const { return user_tick_calls_; }

 private:
  void keyboard_interrupt();
  void push_key(uint8_t ascii);
  void end_of_interrupt();

  Machine &machine_;

  bool break_pending_ = false;
  bool in_break_handler_ = false;
  bool break_checking_ = true;
  int (*break_handler_)(void) = nullptr;
  uint64_t user_tick_calls_ = 0;

  ScanCodeTranslator translator_;
  static constexpr int kKeyBuffer = 16;  // the ring keeps one place free
  uint8_t keys_[kKeyBuffer] = {};
  int key_head_ = 0;
  int key_tail_ = 0;
  bool keys_ended_ = false;
};

}  // namespace pc

#endif
