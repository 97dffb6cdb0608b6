#include "platform/pc/emulated_bios.h"

#include "platform/pc/machine.h"

namespace pc {

namespace {

// The BIOS ROM segment, with one handler every four bytes from kFirstOffset.
constexpr uint16_t kSegment = 0xF000;
constexpr uint16_t kFirstOffset = 0x1000;

enum : uint8_t { kTimerVector = 0x08, kKeyboardVector = 0x09, kUserTickVector = 0x1C };

}  // namespace

FarAddress EmulatedBios::handler_address(uint8_t vector) {
  return {uint16_t(kFirstOffset + 4 * vector), kSegment};
}

bool EmulatedBios::handler_at(FarAddress address, uint8_t &vector) {
  if (address.segment != kSegment || address.offset < kFirstOffset) return false;
  unsigned index = unsigned(address.offset - kFirstOffset);
  if (index % 4 != 0 || index / 4 >= 256) return false;
  vector = uint8_t(index / 4);
  return true;
}

void EmulatedBios::run_handler(uint8_t vector) {
  switch (vector) {
    case kTimerVector:
      machine_.interrupt_call(machine_.read_vector(kUserTickVector));
      end_of_interrupt();
      break;
    case kKeyboardVector:
      keyboard_interrupt();
      break;
    case kUserTickVector:
      ++user_tick_calls_;
      break;
    default:
      // An IRQ nobody claimed: acknowledged, so it cannot block the others.
      if (vector > kKeyboardVector && vector < Pic8259::kVectorBase + 8) end_of_interrupt();
      break;
  }
}

// The handlers end their IRQ through the bus, as real code does.
void EmulatedBios::end_of_interrupt() {
  machine_.port_out(Pic8259::kCommandPort, Pic8259::kNonSpecificEoi);
}

void EmulatedBios::keyboard_interrupt() {
  ScanCodeTranslator::Result key = translator_.feed(machine_.port_in(KeyboardController::kDataPort));
  if (key.break_request && !key.has_key) key_head_ = key_tail_;  // Ctrl-Break empties the buffer
  if (key.has_key) push_key(key.ascii);
  if (key.break_request) break_pending_ = true;
  end_of_interrupt();
}

void EmulatedBios::push_key(uint8_t ascii) {
  int next = (key_head_ + 1) % kKeyBuffer;
  if (next == key_tail_) return;  // full: the BIOS beeps and drops the key
  keys_[key_head_] = ascii;
  key_head_ = next;
}

uint8_t EmulatedBios::read_key() {
  Machine &m = machine_;
  bool enabled = m.if_;
  m.if_ = true;
  for (;;) {
    m.service();
    if (key_buffered()) break;
    if (keys_ended_ || (m.mode_ == ClockMode::Virtual && !m.idle_hook_)) {
      m.if_ = enabled;
      return 'N';
    }
    if (m.mode_ == ClockMode::Real) {
      m.wait_pass();
    } else {
      m.idle_hook_(line::kNever);  // virtual time brings no key by itself: only outside input can
    }
  }
  uint8_t key = keys_[key_tail_];
  key_tail_ = (key_tail_ + 1) % kKeyBuffer;
  m.if_ = enabled;
  return key;
}

void EmulatedBios::deliver_break() {
  if (!break_pending_ || in_break_handler_) return;
  break_pending_ = false;
  in_break_handler_ = true;
  int resume = break_handler_ ? break_handler_() : 0;
  in_break_handler_ = false;
  if (!resume) process_exit(1);
}

}  // namespace pc
