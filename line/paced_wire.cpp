#include "line/paced_wire.h"

#include <algorithm>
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

}  // namespace

PacedWire::PacedWire(LineDevice &device)
    : device_(device), paces_itself_(device.paces_itself()), most_queued_(device.most_queued()) {
  // From here on the device's speed is what rate() says.
  if (device_.follows_rate()) device_.set_rate(rate_);
}

bool PacedWire::check_lost() {
  if (!device_.lost()) return false;
  outgoing_.clear();
  changes_.clear();
  return true;
}

void PacedWire::set_rate(uint32_t bit_rate, Picos now) {
  if (bit_rate == 0) return;
  uint32_t last = rate_;
  for (const Change &change : changes_)
    if (change.bit_rate) last = change.bit_rate;
  if (bit_rate == last) return;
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
      if (write_front(paces_itself_ ? 1 : before) > 0) continue;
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
  outgoing_.push_back(byte);
  ++sent_;
  flush(now);
}

// The first `count` bytes queued, at most kMostInOneWrite; how many the
// device took.
size_t PacedWire::write_front(size_t count) {
  uint8_t burst[kMostInOneWrite];
  count = std::min({count, outgoing_.size(), sizeof burst});
  std::copy_n(outgoing_.begin(), count, burst);
  const size_t written = device_.write_some(burst, count);
  outgoing_.erase(outgoing_.begin(), outgoing_.begin() + ptrdiff_t(written));
  written_ += written;
  return written;
}

void PacedWire::flush(Picos now) {
  if (changes_.empty() && !outgoing_.empty() && next_write_ + gather_ > now) return;
  write_due(now);
}

void PacedWire::write_due(Picos now) {
  if (!carry_changes(now)) return;
  const Picos character = byte_time(rate_);
  // A full device delays the bytes but not their due times: a backlog that
  // formed while it was full goes at once when it has room again.
  while (!outgoing_.empty() && !check_lost() && next_write_ <= now && retry_at_ <= now) {
    // Where the device paces the line, a byte at a time, each after a look at its queue.
    size_t due = paces_itself_ ? 1 : size_t(std::min<Picos>((now - next_write_) / character + 1,
                                                            kMostInOneWrite));
    due = std::min(due, outgoing_.size());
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
    // Due times, so a late call catches up; the device's queue bounds the burst.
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
  return outgoing_.size() < kMostWaiting || lost() ? now : std::max(next_write_, retry_at_);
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
    } else if (!outgoing_.empty()) {
      next = std::max(next_write_ + gather_, retry_at_);
    }
  }
  if (!incoming_.empty()) next = std::min(next, incoming_.front().at);
  return next;
}

bool PacedWire::write_out(Picos now) {
  if (!carry_changes(now)) return false;
  while (!outgoing_.empty() && !check_lost())
    if (write_front(paces_itself_ ? 1 : outgoing_.size()) == 0) return lost();
  return true;
}

uint64_t PacedWire::bytes_left() const {
  const int queued = lost() ? -1 : device_.queued();
  return queued > 0 ? written_ - std::min<uint64_t>(uint64_t(queued), written_) : written_;
}

}  // namespace line
