/*
 * Runs an emulated PC in which port accesses, time and interrupts all meet in one service step:
 * platform calls change device state, then service() delivers what the interrupt controller has
 * pending if IF is set. Delivery looks up the vector table and dispatches the far address to a
 * program routine, an emulated BIOS handler or a host function. Time moves only in step_to(),
 * which plays timer ticks, UART shifts and line events in order and services interrupts after
 * each. Routines may call back into the machine, so IF, the nesting depth and the clock can change
 * across a service() call.
 */
#include "platform/pc/pc_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "serial/rings.h"
#include "serial/tick_timers.h"

namespace pc {

namespace {

// A UART's owner code is kFirstUart plus its index in uarts_, so one comparison tells UART ports
// from the rest.
enum : uint8_t { kNoDevice, kPic, kKeyboard, kFirstUart };
enum : uint32_t { kKeyboardSource = 1u << 31 };  // UARTs use bits 0 up

// Where the routines live: the program's code segment, the BIOS ROM (one
// handler per vector), and a segment for the hosts' own routines.
constexpr uint16_t kProgramSegment = 0x1000;
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kBiosFirstOffset = 0x1000;
constexpr uint16_t kHostSegment = 0x2000;
// Host routines sit 16 bytes apart, starting at one spacing: the first is 2000:0010, the second
// 2000:0020.
constexpr uint16_t kHostSpacing = 0x10;
constexpr uint16_t kRoutineOffsets[] = {0x0100, 0x0200, 0x0300};  // by Routine

constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kUserTickVector = 0x1C;

// A far address outside the known entry points cannot be executed, so the process stops here
// instead of running on with a lost interrupt.
[[noreturn]] void fatal_call(FarAddress address) {
  std::fprintf(stderr, "emulated PC: call of %04X:%04X, where no routine is\n", address.segment,
               address.offset);
  std::abort();
}

}  // namespace

// Each UART gets its own request bit, 1 << index, while the keyboard holds bit 31. The table
// covers all 65536 ports, so lookups need no range check.
PcMachine::PcMachine(ClockMode mode, const std::vector<UartPlacement> &uarts)
    : mode_(mode),
      origin_(std::chrono::steady_clock::now()),
      port_owner_(0x10000, kNoDevice),
      keyboard_(pic_, kKeyboardSource),
      next_tick_(tick_time(1)) {
  port_owner_[Pic8259::kCommandPort] = port_owner_[Pic8259::kMaskPort] = kPic;
  port_owner_[KeyboardController::kDataPort] = port_owner_[KeyboardController::kStatusPort] = kKeyboard;
  for (const UartPlacement &placement : uarts) {
    uint8_t index = uint8_t(uarts_.size());
    uarts_.push_back(std::make_unique<Uart8250>(placement.base, placement.irq, 1u << index, pic_,
                                                now_, peer_));
    for (uint16_t offset = 0; offset < 8; ++offset) {
      uint8_t &owner = port_owner_[uint16_t(placement.base + offset)];
      // The first claim on a port stands: a UART placed over the controller's ports or an earlier
      // UART does not take them over.
      if (owner == kNoDevice) owner = uint8_t(kFirstUart + index);
    }
  }
  for (int n = 0; n < 256; ++n) write_vector(uint8_t(n), bios_handler_address(uint8_t(n)));
}

PcMachine &PcMachine::boot_default() {
  make_current(std::make_unique<PcMachine>(ClockMode::Virtual, standard_com_ports()));
  return *current_;
}

// Assigning the owner destroys the previous machine, so references obtained from it earlier must
// not be used after this call.
void PcMachine::make_current(std::unique_ptr<PcMachine> machine) {
  static std::unique_ptr<PcMachine> owner;
  owner = std::move(machine);
  current_ = owner.get();
}

FarAddress PcMachine::routine_address_of(Routine routine) {
  return {kRoutineOffsets[routine], kProgramSegment};
}

FarAddress PcMachine::bios_handler_address(uint8_t vector) const {
  // Handlers lie four bytes apart, which lets run_routine() recover the vector from the offset:
  // vector 1Ch is at F000:1070, and (1070h - 1000h) / 4 gives 1Ch again.
  return {uint16_t(kBiosFirstOffset + 4 * vector), kBiosSegment};
}

FarAddress PcMachine::host_routine(void (*routine)()) {
  auto found = std::find(host_routines_.begin(), host_routines_.end(), routine);
  size_t index = size_t(found - host_routines_.begin());
  if (found == host_routines_.end()) host_routines_.push_back(routine);
  return {uint16_t(kHostSpacing * (index + 1)), kHostSegment};
}

UartRegisters PcMachine::uart_registers(uint16_t base) const {
  for (const auto &uart : uarts_) {
    if (uart->base() == base)
      return {uart->ier(), uart->fcr(), uart->lcr(), uart->mcr(), uart->divisor()};
  }
  std::fprintf(stderr, "emulated PC: no UART at %04X\n", base);
  std::abort();
}

// ---- bus -------------------------------------------------------------------

uint8_t PcMachine::port_in(uint16_t port) {
  uint8_t owner = port_owner_[port];
  uint8_t value;
  if (owner >= kFirstUart) {
    Uart8250 &uart = *uarts_[owner - kFirstUart];
    value = uart.read(uint8_t(port - uart.base()));
  } else if (owner == kPic) {
    value = pic_.read(port);
  } else if (owner == kKeyboard) {
    value = port == KeyboardController::kDataPort ? keyboard_.read_data() : keyboard_.read_status();
  } else {
    value = 0xFF;  // nothing drives the bus
  }
  // The value is already read when interrupts are taken, so a routine that runs here cannot change
  // what this call returns.
  service();
  return value;
}

// Writes to the keyboard ports or to unowned ports are dropped, but they still give pending
// interrupts their chance.
void PcMachine::port_out(uint16_t port, uint8_t value) {
  uint8_t owner = port_owner_[port];
  if (owner >= kFirstUart) {
    Uart8250 &uart = *uarts_[owner - kFirstUart];
    uart.write(uint8_t(port - uart.base()), value);
  } else if (owner == kPic) {
    pic_.write(port, value);
  }
  service();
}

// ---- processor and vector table ---------------------------------------------

void PcMachine::set_interrupts(bool enabled) {
  // Turning IF on delivers whatever is pending before this call returns.
  if_ = enabled;
  service();
}

FarAddress PcMachine::read_vector(uint8_t n) const {
  // Four bytes per vector, offset first and then segment, each low byte first: vector 1Ch starts
  // at byte 70h.
  const uint8_t *entry = memory_ + 4 * n;
  return {uint16_t(entry[0] | entry[1] << 8), uint16_t(entry[2] | entry[3] << 8)};
}

void PcMachine::write_vector(uint8_t n, FarAddress address) {
  uint8_t *entry = memory_ + 4 * n;
  entry[0] = uint8_t(address.offset);
  entry[1] = uint8_t(address.offset >> 8);
  entry[2] = uint8_t(address.segment);
  entry[3] = uint8_t(address.segment >> 8);
}

// As INT does: IF cleared for the routine, the flags back on its iret.
void PcMachine::interrupt_call(FarAddress address) {
  // The caller's IF comes back whatever the routine set. The depth holds breaks off even if the
  // routine turns interrupts on. Nothing is serviced after the return; that is left to the caller.
  bool enabled = if_;
  if_ = false;
  ++depth_;
  run_routine(address);
  --depth_;
  if_ = enabled;
}

void PcMachine::deliver_interrupts() {
  // The vector is read afresh for each request, so a handler installed by one routine already
  // serves the next interrupt. Timer interrupts are counted here, on delivery, apart from the
  // ticks raised in tick().
  while (if_) {
    int irq = pic_.deliverable();
    if (irq < 0) return;
    pic_.acknowledge(irq);
    if (irq == 0) ++timer_interrupts_;
    interrupt_call(read_vector(uint8_t(Pic8259::kVectorBase + irq)));
  }
}

void PcMachine::run_routine(FarAddress address) {
  if (address.segment == kProgramSegment) {
    if (address.offset == kRoutineOffsets[ROUTINE_SERIAL]) return serial_isr();
    if (address.offset == kRoutineOffsets[ROUTINE_TICK]) return tick_isr();
    if (address.offset == kRoutineOffsets[ROUTINE_KEYBOARD]) return keyboard_isr();
  } else if (address.segment == kBiosSegment) {
    unsigned index = unsigned(address.offset - kBiosFirstOffset);
    if (address.offset >= kBiosFirstOffset && index % 4 == 0 && index / 4 < 256)
      return bios_handler(uint8_t(index / 4));
  } else if (address.segment == kHostSegment && address.offset % kHostSpacing == 0) {
    size_t index = address.offset / kHostSpacing;
    if (index >= 1 && index <= host_routines_.size()) return host_routines_[index - 1]();
  }
  fatal_call(address);
}

// ---- the emulated BIOS --------------------------------------------------------

void PcMachine::bios_handler(uint8_t vector) {
  switch (vector) {
    case kTimerVector:
      // The user tick routine runs before the end of interrupt, so IRQ 0 is still in service
      // during it.
      interrupt_call(read_vector(kUserTickVector));
      end_of_interrupt();
      break;
    case kKeyboardVector:
      bios_keyboard();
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

void PcMachine::bios_keyboard() {
  // IF is clear inside the routine, so the service() in port_in() and in the closing port_out()
  // delivers nothing, and a break set here waits until the routine has returned.
  ScanCodeTranslator::Result key = translator_.feed(port_in(KeyboardController::kDataPort));
  if (key.break_request && !key.has_key) key_head_ = key_tail_;  // Ctrl-Break empties the buffer
  if (key.has_key) push_key(key.ascii);
  if (key.break_request) break_pending_ = true;
  end_of_interrupt();
}

void PcMachine::push_key(uint8_t ascii) {
  // Head is where the next key goes and tail the oldest key; equal means empty. One place stays
  // free to tell full from empty, so 15 keys fit: with head 15 and tail 0, next is 0 and the key
  // is dropped.
  int next = (key_head_ + 1) % kKeyBuffer;
  if (next == key_tail_) return;  // full: the BIOS beeps and drops the key
  keys_[key_head_] = ascii;
  key_head_ = next;
}

// Modifiers go down before the key and up after it, so the translator sees them held. Characters
// without a stroke are ignored. The keys reach the buffer only when the keyboard interrupt is
// serviced.
void PcMachine::type_key(uint8_t ascii) {
  KeyStroke stroke;
  if (!stroke_for(ascii, stroke)) return;
  if (stroke.ctrl) keyboard_.press(SCAN_CTRL);
  if (stroke.shift) keyboard_.press(SCAN_LEFT_SHIFT);
  keyboard_.press(stroke.scan_code);
  keyboard_.press(stroke.scan_code | SCAN_RELEASED);
  if (stroke.shift) keyboard_.press(SCAN_LEFT_SHIFT | SCAN_RELEASED);
  if (stroke.ctrl) keyboard_.press(SCAN_CTRL | SCAN_RELEASED);
}

void PcMachine::type_ctrl_break() {
  const uint8_t codes[] = {SCAN_CTRL,     SCAN_EXTENDED, SCAN_SCROLL_LOCK,
                           SCAN_EXTENDED, SCAN_SCROLL_LOCK | SCAN_RELEASED, SCAN_CTRL | SCAN_RELEASED};
  for (uint8_t code : codes) keyboard_.press(code);
}

bool PcMachine::key_waiting() {
  // Lets a pending keyboard interrupt fill the buffer before it is looked at.
  service();
  return key_head_ != key_tail_;
}

// The BIOS waits for a key with interrupts enabled.
uint8_t PcMachine::read_key() {
  bool enabled = if_;
  if_ = true;
  for (;;) {
    // Service comes before both tests, so a key still waiting in the controller is taken before
    // the answer falls back to 'N'. IF is restored on both ways out.
    service();
    if (key_head_ != key_tail_) break;
    if (keys_ended_ || (mode_ == ClockMode::Virtual && !idle_hook_)) {
      if_ = enabled;
      return 'N';
    }
    if (mode_ == ClockMode::Real) {
      wait_pass();
    } else {
      idle_hook_(kNever);  // virtual time brings no key by itself: only outside input can
    }
  }
  uint8_t key = keys_[key_tail_];
  key_tail_ = (key_tail_ + 1) % kKeyBuffer;
  if_ = enabled;
  return key;
}

void PcMachine::deliver_break() {
  // A break requested while the handler runs stays pending and is delivered after it, since the
  // flag is cleared before the call. Without a handler, or when it returns 0, the process exits
  // with code 1.
  if (in_break_handler_) return;
  break_pending_ = false;
  in_break_handler_ = true;
  int resume = break_handler_ ? break_handler_() : 0;
  in_break_handler_ = false;
  if (!resume) process_exit(1);
}

// ---- time ------------------------------------------------------------------------

Picos PcMachine::clock_now() const {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  return Picos(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) * 1000;
}

void PcMachine::idle(Picos max_wait) {
  if (idle_hook_) {
    idle_hook_(max_wait);
  } else {
    // Picoseconds are cut to whole nanoseconds, so the sleep may end just short of the event; a
    // later pass makes up the rest.
    std::this_thread::sleep_for(std::chrono::nanoseconds(max_wait / 1000));
  }
}

void PcMachine::run_for(Picos duration) {
  Picos end = now_ + duration;
  while (now_ < end) pass(end);
}

// Virtual time jumps straight to the next event or the limit. Real time follows the wall clock,
// never backwards and never past the limit. With the clock at 12 ms and an event at 15 ms it idles
// 3 ms, then reads the clock again: if input ended the wait at 13 ms, time moves only to 13 ms and
// the event stays ahead.
void PcMachine::pass(Picos limit) {
  service();
  if (mode_ == ClockMode::Virtual) {
    step_to(std::min(next_event(), limit));
    return;
  }
  Picos target = std::max(now_, std::min(clock_now(), limit));
  Picos next = std::min(next_event(), limit);
  if (next > target) {
    idle(next - target);
    target = std::max(now_, std::min(clock_now(), limit));
  }
  step_to(target);
}

Picos PcMachine::next_event() const {
  // The tick is always scheduled, so there is a next event even with no UART shifting and no line
  // attached.
  Picos next = next_tick_;
  for (const auto &uart : uarts_) next = std::min(next, uart->shift_done());
  if (peer_) next = std::min(next, peer_->next_event());
  return next;
}

// Events in time order, each followed by the interrupts it raised, so that
// the program sees them one by one however late the pass is.
void PcMachine::step_to(Picos target) {
  for (;;) {
    // Event times are looked up anew on every round, because the last event or the routines it
    // started may have changed them. On equal times the tick goes before a UART, a lower UART
    // index before a higher one, and any of these before the line.
    Picos device = next_tick_;
    Uart8250 *shifting = nullptr;
    for (const auto &uart : uarts_) {
      if (uart->shift_done() < device) {
        device = uart->shift_done();
        shifting = uart.get();
      }
    }
    Picos line = peer_ ? peer_->next_event() : kNever;
    if (std::min(device, line) > target) break;
    if (line < device) {
      // A routine run by service() may itself have waited and moved the clock past this event, so
      // time is only ever raised.
      now_ = std::max(now_, line);
      peer_->advance(now_, *this);
      take_arrivals();
    } else {
      now_ = std::max(now_, device);
      if (shifting) {
        shifting->finish_shift();
      } else {
        tick();
      }
    }
    service();
  }
  if (target != kNever) now_ = std::max(now_, target);
}

void PcMachine::tick() {
  pic_.pulse(0);
  // The next time comes from the tick count, not from adding an interval to the last, so rounding
  // cannot build up: after the first tick the count is 1 and tick_time(2) is next.
  next_tick_ = tick_time(++ticks_raised_ + 1);
}

void PcMachine::arrive(uint8_t byte, uint32_t bit_rate, Picos at) {
  // Only queued here, since the peer is still inside advance(); take_arrivals() hands the bytes on
  // once it returns.
  arrivals_.push_back({byte, bit_rate, at});
}

void PcMachine::take_arrivals() {
  for (size_t i = 0; i < arrivals_.size(); ++i) {
    Arrival arrival = arrivals_[i];
    // The clock moves to each byte's own time and interrupts are serviced before the next byte, so
    // a receive routine can empty the UART between two bytes of one batch. Every UART gets the
    // byte, as all share the line.
    now_ = std::max(now_, arrival.at);
    for (const auto &uart : uarts_) uart->arrive(arrival.byte, arrival.bit_rate);
    service();
  }
  arrivals_.clear();
}

}  // namespace pc
