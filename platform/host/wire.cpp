#include "platform/host/wire.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/serial_device.h"
#include "platform/host/tcp_socket.h"

namespace host {

namespace {

// At most this many bytes may sit in the kernel and the adapter.
constexpr int kMostQueued = 1;
// TCP: what the stack has not sent yet is a moment's corking of a burst, not
// a queue draining at the line rate; a burst of the real clock fits.
constexpr int kMostUnsentTcp = 64;

}  // namespace

Wire::Wire(int fd, WireKind kind)
    : fd_(fd), kind_(kind), kernel_paces_(kind == WireKind::SerialDevice && !serial_device_is_pty(fd)) {
  // From here on the device's speed is what rate() says.
  if (kind_ == WireKind::SerialDevice) serial_device_set_rate(fd_, rate_);
}

Wire::~Wire() {
  if (fd_ >= 0) close(fd_);
}

void Wire::set_rate(uint32_t bit_rate) {
  if (bit_rate == 0 || bit_rate == rate_) return;
  if (kind_ == WireKind::SerialDevice && !dropped_) {
    // Bytes the UART shifted out at the old rate leave at that rate.
    while (!outgoing_.empty()) {
      if (write(fd_, &outgoing_.front(), 1) < 0 && errno != EAGAIN) {
        drop();  // which empties the queue
        break;
      }
      outgoing_.pop_front();
    }
    if (!dropped_) serial_device_set_rate(fd_, bit_rate);
  }
  rate_ = bit_rate;
}

void Wire::set_modem_lines(bool dtr, bool rts) {
  if (kind_ == WireKind::SerialDevice && !dropped_) serial_device_set_modem_lines(fd_, dtr, rts);
}

void Wire::send(uint8_t byte, pc::Picos now) {
  if (dropped_) return;
  // After a pause the byte is due at once; in a stream, a character after the last.
  if (outgoing_.empty()) next_write_ = std::max(next_write_, now);
  outgoing_.push_back(byte);
  flush(now);
}

int Wire::kernel_queued() const {
  return kind_ == WireKind::Tcp ? tcp_unsent(fd_) : serial_device_queued(fd_);
}

void Wire::flush(pc::Picos now) {
  const pc::Picos character = pc::byte_time(rate_);
  // A full kernel delays the bytes but not their due times: a backlog that
  // formed while it was full goes at once when it has room again.
  while (!outgoing_.empty() && !dropped_ && next_write_ <= now && retry_at_ <= now) {
    // A pty's queue is always empty: no need to ask.
    const bool queue_counts = kernel_paces_ || kind_ == WireKind::Tcp;
    if (queue_counts && kernel_queued() > (kind_ == WireKind::Tcp ? kMostUnsentTcp : kMostQueued)) {
      retry_at_ = now + character / 4;
      return;
    }
    const ssize_t written = write(fd_, &outgoing_.front(), 1);
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        retry_at_ = now + character / 4;
        return;
      }
      drop();
      return;
    }
    outgoing_.pop_front();
    // Due times, so a late call catches up; the kernel's queue bounds the burst.
    next_write_ += character;
  }
}

void Wire::pump(pc::Picos now, uint32_t bit_rate) {
  if (dropped_) return;
  const pc::Picos character = pc::byte_time(bit_rate);
  uint8_t buffer[256];
  for (;;) {
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
      // A pty without its other side, a closed connection, a device unplugged.
      drop();
      return;
    }
    if (count < 0) return;
    for (ssize_t i = 0; i < count; ++i) {
      last_arrival_ = std::max(now, last_arrival_ + character);
      incoming_.push_back({buffer[i], last_arrival_});
    }
  }
}

bool Wire::take(pc::Picos now, uint8_t &byte, pc::Picos &at) {
  if (incoming_.empty() || incoming_.front().at > now) return false;
  byte = incoming_.front().byte;
  at = incoming_.front().at;
  incoming_.pop_front();
  return true;
}

pc::Picos Wire::next_event() const {
  pc::Picos next = pc::kNever;
  if (!outgoing_.empty() && !dropped_) next = std::max(next_write_, retry_at_);
  if (!incoming_.empty()) next = std::min(next, incoming_.front().at);
  return next;
}

void Wire::drop() {
  dropped_ = true;
  outgoing_.clear();
}

}  // namespace host
