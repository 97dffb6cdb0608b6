// The bus and the clock: ports to devices, the vector table and the routines
// it leads to, and the event loop that lets emulated time pass.
#include "platform/pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pc {

namespace {

enum : uint8_t { kNoDevice, kPic, kKeyboard, kFirstUart };
enum : uint32_t { kKeyboardSource = 1u << 31 };  // UARTs use bits 0 up

constexpr uint8_t kOpenBus = 0xFF;  // what a port read gives where nothing drives the bus

// Running late by more than this many byte times shows (see on_lateness).
constexpr line::Picos kLateByteTimes = 4;

// Where the core's routines and the hosts' own live; the BIOS ROM has its own.
constexpr uint16_t kProgramSegment = 0x1000;
constexpr uint16_t kHostSegment = 0x2000;
constexpr uint16_t kHostSpacing = 0x10;
constexpr uint16_t kRoutineOffsets[] = {0x0100, 0x0200, 0x0300};  // by Routine

std::unique_ptr<Machine> current_machine;

[[noreturn]] void fatal_call(FarAddress address) {
  std::fprintf(stderr, "emulated PC: call of %04X:%04X, where no routine is\n", address.segment,
               address.offset);
  std::abort();
}

}  // namespace

std::vector<UartPlacement> standard_com_ports() {
  return {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
}

Machine::Machine(ClockMode mode, const std::vector<UartPlacement> &uarts)
    : mode_(mode),
      origin_(std::chrono::steady_clock::now()),
      port_owner_(0x10000, kNoDevice),
      keyboard_(pic_, kKeyboardSource),
      bios_(*this),
      next_tick_(line::tick_time(1)) {
  port_owner_[Pic8259::kCommandPort] = port_owner_[Pic8259::kMaskPort] = kPic;
  port_owner_[KeyboardController::kDataPort] = port_owner_[KeyboardController::kStatusPort] = kKeyboard;
  for (const UartPlacement &placement : uarts) {
    uint8_t index = uint8_t(uarts_.size());
    uarts_.push_back(std::make_unique<Uart8250>(placement.base, placement.irq, 1u << index, pic_));
    for (uint16_t offset = 0; offset < Uart8250::kRegisters; ++offset) {
      uint8_t &owner = port_owner_[uint16_t(placement.base + offset)];
      if (owner == kNoDevice) owner = uint8_t(kFirstUart + index);
    }
  }
  for (int n = 0; n < 256; ++n) write_vector(uint8_t(n), bios_handler_address(uint8_t(n)));
}

Machine &Machine::boot(ClockMode mode, std::vector<UartPlacement> uarts) {
  reset_core();
  return power_on(mode, uarts);
}

Machine &Machine::power_on(ClockMode mode, const std::vector<UartPlacement> &uarts) {
  current_machine = std::make_unique<Machine>(mode, uarts);
  current_ = current_machine.get();
  return *current_machine;
}

Machine &Machine::boot_virtual() { return power_on(ClockMode::Virtual, standard_com_ports()); }

FarAddress Machine::routine_address_of(Routine routine) {
  return {kRoutineOffsets[routine], kProgramSegment};
}

FarAddress Machine::host_routine(void (*routine)()) {
  auto found = std::find(host_routines_.begin(), host_routines_.end(), routine);
  size_t index = size_t(found - host_routines_.begin());
  if (found == host_routines_.end()) host_routines_.push_back(routine);
  return {uint16_t(kHostSpacing * (index + 1)), kHostSegment};
}

bool Machine::transmitters_empty() const {
  for (const auto &uart : uarts_)
    if (!uart->transmitter_empty()) return false;
  return true;
}

UartRegisters Machine::uart_registers(uint16_t base) const {
  for (const auto &uart : uarts_) {
    if (uart->base() == base)
      return {uart->ier(), uart->fcr(), uart->lcr(), uart->mcr(), uart->divisor()};
  }
  std::fprintf(stderr, "emulated PC: no UART at %04X\n", base);
  std::abort();
}

// ---- bus -------------------------------------------------------------------

uint8_t Machine::port_in(uint16_t port) {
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
    value = kOpenBus;
  }
  service();
  return value;
}

void Machine::port_out(uint16_t port, uint8_t value) {
  uint8_t owner = port_owner_[port];
  if (owner >= kFirstUart) {
    Uart8250 &uart = *uarts_[owner - kFirstUart];
    uart.write(uint8_t(port - uart.base()), value, now_, peer_);
  } else if (owner == kPic) {
    pic_.write(port, value);
  }
  service();
}

// ---- processor and vector table ---------------------------------------------

void Machine::set_interrupts(bool enabled) {
  if_ = enabled;
  service();
}

FarAddress Machine::read_vector(uint8_t n) const {
  const uint8_t *entry = memory_ + 4 * n;
  return {uint16_t(entry[0] | entry[1] << 8), uint16_t(entry[2] | entry[3] << 8)};
}

void Machine::write_vector(uint8_t n, FarAddress address) {
  uint8_t *entry = memory_ + 4 * n;
  entry[0] = uint8_t(address.offset);
  entry[1] = uint8_t(address.offset >> 8);
  entry[2] = uint8_t(address.segment);
  entry[3] = uint8_t(address.segment >> 8);
}

// As INT does: IF cleared for the routine, the flags back on its iret.
void Machine::interrupt_call(FarAddress address) {
  bool enabled = if_;
  if_ = false;
  ++depth_;
  run_routine(address);
  --depth_;
  if_ = enabled;
}

void Machine::deliver_interrupts() {
  while (if_) {
    int irq = pic_.deliverable();
    if (irq < 0) return;
    pic_.acknowledge(irq);
    if (irq == 0) ++timer_interrupts_;
    interrupt_call(read_vector(uint8_t(Pic8259::kVectorBase + irq)));
  }
}

void Machine::run_routine(FarAddress address) {
  uint8_t bios_vector;
  if (address.segment == kProgramSegment) {
    if (address.offset == kRoutineOffsets[ROUTINE_SERIAL]) return serial_isr();
    if (address.offset == kRoutineOffsets[ROUTINE_TICK]) return tick_isr();
    if (address.offset == kRoutineOffsets[ROUTINE_KEYBOARD]) return keyboard_isr();
  } else if (EmulatedBios::handler_at(address, bios_vector)) {
    return bios_.run_handler(bios_vector);
  } else if (address.segment == kHostSegment && address.offset % kHostSpacing == 0) {
    size_t index = address.offset / kHostSpacing;
    if (index >= 1 && index <= host_routines_.size()) return host_routines_[index - 1]();
  }
  fatal_call(address);
}

// ---- keyboard -------------------------------------------------------------------

void Machine::type_key(uint8_t ascii) {
  KeyStroke stroke;
  if (!stroke_for(ascii, stroke)) return;
  if (stroke.ctrl) keyboard_.press(SCAN_CTRL);
  if (stroke.shift) keyboard_.press(SCAN_LEFT_SHIFT);
  keyboard_.press(stroke.scan_code);
  keyboard_.press(stroke.scan_code | SCAN_RELEASED);
  if (stroke.shift) keyboard_.press(SCAN_LEFT_SHIFT | SCAN_RELEASED);
  if (stroke.ctrl) keyboard_.press(SCAN_CTRL | SCAN_RELEASED);
}

void Machine::type_ctrl_break() {
  const uint8_t codes[] = {SCAN_CTRL,     SCAN_EXTENDED, SCAN_SCROLL_LOCK,
                           SCAN_EXTENDED, SCAN_SCROLL_LOCK | SCAN_RELEASED, SCAN_CTRL | SCAN_RELEASED};
  for (uint8_t code : codes) keyboard_.press(code);
}

bool Machine::key_waiting() {
  service();
  return bios_.key_buffered();
}

// ---- time ------------------------------------------------------------------------

line::Picos Machine::clock_now() const {
  auto elapsed = std::chrono::steady_clock::now() - origin_;
  return line::picos(elapsed);
}

void Machine::idle(line::Picos max_wait) {
  if (idle_hook_) {
    idle_hook_(max_wait);
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(max_wait / 1000));
  }
}

line::Picos Machine::input_time() const {
  if (mode_ == ClockMode::Virtual) return now_;
  const line::Picos next = next_event();
  return std::max(now_, std::min(clock_now(), next == line::kNever ? next : next - 1));
}

void Machine::run_for(line::Picos duration) {
  line::Picos end = now_ + duration;
  while (now_ < end) pass(end);
}

void Machine::pass(line::Picos limit) {
  service();
  Upcoming next = upcoming();
  line::Picos target = std::min(next.at, limit);
  if (mode_ == ClockMode::Real) {
    // Nothing due yet: sleep on past it, so that one wakeup serves the events
    // of a whole batch window (outside input still wakes at once, and enters
    // at input_time()). Behind the wall clock, a pass then takes one instant
    // of events, as on the virtual clock: the program runs between them and
    // its transmit queue never runs dry for the lag.
    line::Picos real = clock_now();
    if (target > real) {
      caught_up();
      idle(target == line::kNever ? line::kNever : target - real + real_clock_batch_);
      real = clock_now();
      next = upcoming();
      target = std::min(next.at, limit);
    }
    note_lag(next.at, real);
    target = std::min(target, std::max(now_, std::min(real, limit)));
  }
  step_to(target, next);
}

void Machine::note_lag(line::Picos due, line::Picos real) {
  if (due == line::kNever || due + real_clock_batch_ >= real) return;
  const line::Picos lag = real - due - real_clock_batch_;
  largest_lag_ = std::max(largest_lag_, lag);
  // A few byte times at the fastest rate a UART is set to.
  uint32_t fastest = 0;
  for (const auto &uart : uarts_) fastest = std::max(fastest, uart->bit_rate());
  if (lag > kLateByteTimes * line::byte_time(std::max(fastest, 1u)))
    stretch_lag_ = std::max(stretch_lag_, lag);
}

void Machine::caught_up() {
  if (stretch_lag_ == 0) return;
  if (lateness_handler_) lateness_handler_(stretch_lag_, now_);
  stretch_lag_ = 0;
}

// Ties go to the tick, then to the first UART, then to the line.
Machine::Upcoming Machine::upcoming() const {
  Upcoming next{next_tick_, kTickEvent};
  for (size_t i = 0; i < uarts_.size(); ++i) {
    if (uarts_[i]->shift_done() < next.at) next = {uarts_[i]->shift_done(), int32_t(i)};
  }
  if (peer_) {
    line::Picos line = peer_->next_event();
    if (line < next.at) next = {line, kLineEvent};
  }
  return next;
}

// Events in time order, each followed by the interrupts it raised, so that
// the program sees them one by one however late the pass is. `next` is the
// first of them, as upcoming() found it.
void Machine::step_to(line::Picos target, Upcoming next) {
  while (next.at <= target) {
    now_ = std::max(now_, next.at);
    if (next.source == kLineEvent) {
      peer_->advance(now_, *this);
      take_arrivals();
    } else if (next.source == kTickEvent) {
      tick();
    } else {
      Uart8250 &uart = *uarts_[size_t(next.source)];
      const line::Picos ready = peer_ ? peer_->ready_for_byte(now_) : now_;
      if (ready > now_) {
        uart.hold_shift(ready);
      } else {
        uart.finish_shift(peer_);
      }
    }
    service();
    next = upcoming();
  }
  if (target != line::kNever) now_ = std::max(now_, target);
}

void Machine::tick() {
  pic_.pulse(0);
  next_tick_ = line::tick_time(++ticks_raised_ + 1);
}

void Machine::arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  arrivals_.push_back({byte, bit_rate, at});
}

void Machine::take_arrivals() {
  for (size_t i = 0; i < arrivals_.size(); ++i) {
    Arrival arrival = arrivals_[i];
    now_ = std::max(now_, arrival.at);
    for (const auto &uart : uarts_) uart->arrive(arrival.byte, arrival.bit_rate);
    service();
  }
  arrivals_.clear();
}

}  // namespace pc
