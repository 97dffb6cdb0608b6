#include "line/paced_wire.h"

#include <sys/ttydefaults.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace line {

namespace {

// A burst longer than this goes in more than one write.
constexpr size_t kMostInOneWrite = 512;
// Bytes waiting for a full device before the sender stalls: a flow that a
// far end holds backs up to the emulated UART, and the program sees it held.
constexpr size_t kMostWaiting = 16;
// A device the far end holds comes free by the line, not by the kernel:
// tried again this much later, not at once.
constexpr Picos kHeldRetry = kPicosPerSecond / 1000;
// Reads per pump: a peer that never stops sending must not hold the
// machine's clock; what is left waits for the next pump.
constexpr int kMostReadsPerPump = 16;
// How far beyond the gathering window a byte may go ahead of the wall
// clock's UART: the jitter of a caller that is on time.
constexpr Picos kAheadCharacters = 2;
// A sender that a full queue holds while an XOFF stands asks again after
// this many characters (the XON that frees it goes unseen by its clock).
constexpr Picos kXoffHoldCharacters = kMostWaiting;

Picos monotonic_picos(Picos) {
  static const auto origin = std::chrono::steady_clock::now();
  return picos(std::chrono::steady_clock::now() - origin);
}

}  // namespace

PacedWire::PacedWire(LineDevice &device)
    : device_(device),
      paces_itself_(device.paces_itself()),
      most_queued_(device.most_queued()),
      wall_clock_(monotonic_picos) {
  // From here on the device's speed is what rate() says.
  if (device_.follows_rate()) device_.set_rate(rate_);
}

bool PacedWire::check_lost() {
  if (!device_.lost()) return false;
  outgoing_.clear();
  changes_.clear();
  return true;
}

uint32_t PacedWire::rate_of_next_byte() const {
  uint32_t last = rate_;
  for (const Change &change : changes_)
    if (change.bit_rate) last = change.bit_rate;
  return last;
}

void PacedWire::set_rate(uint32_t bit_rate, Picos now) {
  if (bit_rate == 0 || bit_rate == rate_of_next_byte()) return;
  if (!device_.follows_rate() || check_lost()) {
    rate_ = bit_rate;
    return;
  }
  changes_.push_back({sent_, bit_rate, false, false});
  carry_changes(now);
}

void PacedWire::set_modem_lines(bool dtr, bool rts, Picos now) {
  if (check_lost()) return;
  if (changes_.empty()) return device_.set_modem_lines(dtr, rts);
  changes_.push_back({sent_, 0, dtr, rts});
  carry_changes(now);
}

void PacedWire::apply(const Change &change) {
  if (change.bit_rate) {
    device_.set_rate(change.bit_rate);
    rate_ = change.bit_rate;
  } else {
    device_.set_modem_lines(change.dtr, change.rts);
  }
}

size_t PacedWire::unwritten_before_change() const {
  return changes_.empty() ? outgoing_.size() : size_t(changes_.front().after - written_);
}

// Bytes sent before a change leave at the old rate, written as the device
// takes them (it paces them itself); the change applies once the device has
// drained. False while one is still waiting.
bool PacedWire::carry_changes(Picos now) {
  while (!changes_.empty() && !check_lost()) {
    // The modem lines wait for the rate change before them, not for bytes.
    if (!changes_.front().bit_rate) {
      apply(changes_.front());
      changes_.pop_front();
      continue;
    }
    if (const size_t before = unwritten_before_change()) {
      const size_t go = may_go(paces_itself_ ? 1 : before, now);
      if (go > 0 && write_front(go) > 0) continue;
      if (go == 0 && !stopped_by_xoff_) return false;  // kept to the wall clock: may_go set the retry
    } else if (device_.drained()) {
      apply(changes_.front());
      changes_.pop_front();
      // The bytes after it are due from now on at the earliest.
      if (!outgoing_.empty()) next_write_ = std::max(next_write_, now);
      continue;
    }
    if (check_lost()) break;
    retry_at_ = now + byte_time(rate_) / 4;
    return false;
  }
  return true;
}

void PacedWire::send(uint8_t byte, Picos now) {
  if (check_lost()) return;
  // After a pause the byte is due at once; in a stream, a character after the last.
  if (outgoing_.empty()) next_write_ = std::max(next_write_, now);
  const Picos start = std::max(wall_free_, wall_clock_(now));
  wall_free_ = start + byte_time(rate_of_next_byte());
  outgoing_.push_back({byte, start});
  ++sent_;
  flush(now);
}

// The first `count` bytes queued, at most kMostInOneWrite; how many the
// device took.
size_t PacedWire::write_front(size_t count) {
  uint8_t burst[kMostInOneWrite];
  count = std::min({count, outgoing_.size(), sizeof burst});
  for (size_t i = 0; i < count; ++i) burst[i] = outgoing_[i].byte;
  const size_t written = device_.write_some(burst, count);
  outgoing_.erase(outgoing_.begin(), outgoing_.begin() + ptrdiff_t(written));
  written_ += written;
  return written;
}

// How many of the first `count` bytes waiting may be written now: none while
// an XOFF stands, and none that a UART fed on the wall clock has not
// started by the end of the gathering window. When it is the wall clock that
// holds them, the retry is set for the first of them.
size_t PacedWire::may_go(size_t count, Picos now) {
  if (stopped_by_xoff_) return 0;
  count = std::min(count, outgoing_.size());
  const Picos started_by = wall_clock_(now) + gather_ + kAheadCharacters * byte_time(rate_);
  size_t started = 0;
  while (started < count && outgoing_[started].wall_start <= started_by) ++started;
  if (started == 0 && count > 0) retry_at_ = now + (outgoing_.front().wall_start - started_by);
  return started;
}

void PacedWire::flush(Picos now) {
  if (changes_.empty() && !outgoing_.empty() && next_write_ + gather_ > now) return;
  write_due(now);
}

void PacedWire::write_due(Picos now) {
  if (!carry_changes(now)) return;
  const Picos character = byte_time(rate_);
  // A full device delays the bytes but not their due times: a backlog that
  // formed while it was full goes at once when it has room again, as far as
  // the wall clock lets it.
  while (!outgoing_.empty() && !check_lost() && next_write_ <= now && retry_at_ <= now) {
    // Where the device paces the line, a byte at a time, each after a look at its queue.
    size_t due = paces_itself_ ? 1 : size_t(std::min<Picos>((now - next_write_) / character + 1,
                                                            kMostInOneWrite));
    // A caller that ran late catches up on its own clock, not on the wire.
    due = may_go(due, now);
    if (due == 0) return;
    if (most_queued_ >= 0) {
      const int queued = device_.queued();
      if (queued > most_queued_) {
        retry_at_ = now + character / 4;
        return;
      }
      due = std::min(due, size_t(most_queued_ - queued + 1));
    }
    const size_t written = write_front(due);
    if (written == 0) {
      if (!check_lost()) retry_at_ = now + (device_.held_by_far_end() ? kHeldRetry : character / 4);
      return;
    }
    // Due times, so a late call catches up on its clock; the wall clock and
    // the device's queue bound the burst.
    next_write_ += Picos(written) * character;
    if (written < due) {
      retry_at_ = now + character / 4;  // the device took only part of it
      return;
    }
  }
}

Picos PacedWire::ready_for_byte(Picos now) {
  if (outgoing_.size() < kMostWaiting || lost()) return now;
  flush(now);
  if (outgoing_.size() < kMostWaiting || lost()) return now;
  if (stopped_by_xoff_) return now + kXoffHoldCharacters * byte_time(rate_);
  return std::max(next_write_, retry_at_);
}

void PacedWire::set_xon_xoff(bool on) {
  if (lost()) return;
  // Where the far UART obeys them, the XON that ends a stop never comes here.
  obeys_xon_xoff_ = !device_.set_xon_xoff(on) && on;
  if (!obeys_xon_xoff_) stopped_by_xoff_ = false;
}

// The last XON or XOFF read decides, as on a UART that obeys them.
void PacedWire::watch_flow_control(const uint8_t *bytes, size_t count) {
  if (!obeys_xon_xoff_) return;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == CSTOP) stopped_by_xoff_ = true;
    if (bytes[i] == CSTART) stopped_by_xoff_ = false;
  }
}

void PacedWire::pump(Picos now, uint32_t bit_rate, Picos read_ahead) {
  if (check_lost()) return;
  const Picos character = byte_time(bit_rate);
  // What a late reader finds came after its last look; the last byte's stop
  // bit ended by the time it reads.
  const Picos looked = std::exchange(last_look_, now);
  uint8_t buffer[4096];
  for (int reads = 0; reads < kMostReadsPerPump; ++reads) {
    size_t wanted = sizeof buffer;
    if (read_ahead != kNever) {
      const Picos first = std::max(now, last_arrival_ + character);
      const Picos end = now + read_ahead;
      if (first >= end) return;
      wanted = std::min<size_t>(wanted, size_t((end - first) / character) + 1);
    }
    const size_t count = device_.read_some(buffer, wanted);
    if (count == 0) {
      check_lost();
      return;
    }
    watch_flow_control(buffer, count);
    Picos first = now;
    const Picos back_to_back = Picos(count - 1) * character;
    // A far UART that paces what is read ahead sends from now on, not before.
    if (read_late_ && read_ahead == kNever)
      first = std::max(looked, now > back_to_back ? now - back_to_back : 0);
    for (size_t i = 0; i < count; ++i) {
      last_arrival_ = std::max(first, last_arrival_ + character);
      incoming_.push_back({buffer[i], last_arrival_});
    }
    // A short read emptied the device: no need to ask again.
    if (count < wanted) return;
  }
}

size_t PacedWire::read_stamped_after(Picos at) const {
  size_t count = 0;
  for (auto byte = incoming_.rbegin(); byte != incoming_.rend() && byte->at > at; ++byte) ++count;
  return count;
}

bool PacedWire::take(Picos now, uint8_t &byte, Picos &at) {
  if (incoming_.empty() || incoming_.front().at > now) return false;
  byte = incoming_.front().byte;
  at = incoming_.front().at;
  incoming_.pop_front();
  return true;
}

Picos PacedWire::next_event() const {
  Picos next = kNever;
  if (!lost()) {
    if (!changes_.empty()) {
      next = retry_at_;
    } else if (!outgoing_.empty() && !stopped_by_xoff_) {
      next = std::max(next_write_ + gather_, retry_at_);
    }
  }
  if (!incoming_.empty()) next = std::min(next, incoming_.front().at);
  return next;
}

bool PacedWire::write_out(Picos now) {
  if (!carry_changes(now)) return false;
  while (!outgoing_.empty() && !check_lost()) {
    const size_t go = may_go(paces_itself_ ? 1 : outgoing_.size(), now);
    if (go == 0 || write_front(go) == 0) return lost();
  }
  return true;
}

uint64_t PacedWire::bytes_left() const {
  const int queued = lost() ? -1 : device_.queued();
  return queued > 0 ? written_ - std::min<uint64_t>(uint64_t(queued), written_) : written_;
}

}  // namespace line
