#include "line/host/wire.h"

#include <poll.h>
#include <sys/ttydefaults.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "line/host/serial_device.h"
#include "line/host/tcp_socket.h"

namespace host {

namespace {

// At most this many bytes may sit in the kernel and the adapter.
constexpr int kMostQueued = 1;
// TCP: what the stack has not sent yet is a moment's corking of a burst, not
// a queue draining at the line rate; a burst of the real clock fits.
constexpr int kMostUnsentTcp = 64;
// A burst longer than this goes in more than one write.
constexpr size_t kMostInOneWrite = 512;
// Bytes waiting for a full kernel before the sender stalls: a flow that a
// far end holds backs up to the emulated UART, and the program sees it held.
constexpr size_t kMostWaiting = 16;
// A COM port waiting for its server to read comes free by the line, not by
// the kernel: tried again this much later, not at once.
constexpr line::Picos kWindowRetry = line::kPicosPerSecond / 1000;
// Reads per pump: a peer that never stops sending must not hold the
// machine's clock; what is left waits for the next pump.
constexpr int kMostReadsPerPump = 16;
// How far beyond the gathering window a byte may go ahead of the wall
// clock's UART: the jitter of a caller that is on time.
constexpr line::Picos kAheadCharacters = 2;
// A UART a full queue holds while an XOFF stands asks again after this many
// characters (the XON that frees it goes unseen by its clock).
constexpr line::Picos kXoffHoldCharacters = kMostWaiting;

line::Picos monotonic_picos() {
  static const auto origin = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - origin;
  return line::picos(elapsed);
}

}  // namespace

Wire::Wire(int fd, WireKind kind, std::unique_ptr<Rfc2217Port> com_port)
    : fd_(fd),
      kind_(kind),
      com_port_(std::move(com_port)),
      // Behind a COM port a real UART shifts at the line rate too.
      kernel_paces_(com_port_ || (kind == WireKind::SerialDevice && !serial_device_is_pty(fd))),
      // A pty's queue is always empty: no need to ask.
      most_queued_(kind == WireKind::Tcp ? kMostUnsentTcp : kernel_paces_ ? kMostQueued : -1),
      wall_clock_([](line::Picos) { return monotonic_picos(); }) {
  // From here on the device's speed is what rate() says.
  apply_rate(rate_);
}

Wire::~Wire() { close_line(); }

void Wire::close_line() {
  if (fd_ < 0) return;
  if (kind_ == WireKind::SerialDevice) {
    serial_device_close(fd_);
  } else {
    close(fd_);
  }
  fd_ = -1;
}

// What is queued is written now, through the COM port where there is one,
// waiting on a full kernel until `deadline`.
void Wire::write_out_queue(std::chrono::steady_clock::time_point deadline) {
  const auto left_ms = [&] {
    return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count()));
  };
  while (!lost_ && !outgoing_.empty() && left_ms() > 0) {
    const ssize_t written = write_front(kernel_paces_ ? 1 : outgoing_.size());
    if (written > 0) {
      outgoing_.erase(outgoing_.begin(), outgoing_.begin() + written);
    } else if (errno == EAGAIN || errno == EINTR) {
      pollfd writable{fd_, POLLOUT, 0};
      poll(&writable, 1, left_ms());
    } else {
      mark_lost(failure(errno));
    }
  }
}

void Wire::finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // The port is left as open() found it for the next program, and the
  // bytes still queued are no longer held back for a server's timing mark.
  set_xon_xoff(false);
  write_out_queue(deadline);
  if (kind_ == WireKind::Tcp && !lost_) {
    // Closed with unread input, a socket is reset and what the peer has not
    // yet received is lost: wait for the acknowledgement, discard what came.
    while (tcp_unacknowledged(fd_) > 0 && std::chrono::steady_clock::now() < deadline)
      poll(nullptr, 0, 1);
    // What a peer that never stops sending has in flight is left to the reset.
    uint8_t discarded[256];
    for (int reads = 0; reads < kMostReadsPerPump && read(fd_, discarded, sizeof discarded) > 0;
         ++reads) {
    }
  }
  close_line();  // a serial device drains there
}

void Wire::set_rate(uint32_t bit_rate) {
  if (bit_rate == 0 || bit_rate == rate_) return;
  if ((kind_ == WireKind::SerialDevice || com_port_) && !lost_) {
    // Bytes the UART shifted out at the old rate leave at that rate.
    write_out_queue(std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (!lost_) apply_rate(bit_rate);
  }
  rate_ = bit_rate;
}

// A COM port's far UART, once it has drained (see Rfc2217Port::set_rate), or
// the serial device itself.
void Wire::apply_rate(uint32_t bit_rate) {
  if (com_port_) {
    com_port_->set_rate(bit_rate);
  } else if (kind_ == WireKind::SerialDevice) {
    serial_device_set_rate(fd_, bit_rate);
  }
}

void Wire::set_modem_lines(bool dtr, bool rts) {
  if (lost_) return;
  if (com_port_) com_port_->set_modem_lines(dtr, rts);
  if (kind_ == WireKind::SerialDevice) serial_device_set_modem_lines(fd_, dtr, rts);
}

void Wire::send(uint8_t byte, line::Picos now) {
  if (lost_) return;
  // After a pause the byte is due at once; in a stream, a character after the last.
  if (outgoing_.empty()) next_write_ = std::max(next_write_, now);
  const line::Picos start = std::max(wall_free_, wall_now(now));
  wall_free_ = start + line::byte_time(rate_);
  outgoing_.push_back({byte, start});
  flush(now);
}

// The first `count` bytes queued, at most kMostInOneWrite (a COM port takes
// one at a time); what write(2) returns.
ssize_t Wire::write_front(size_t count) {
  if (com_port_) return com_port_->write_character(outgoing_.front().byte);
  uint8_t burst[kMostInOneWrite];
  count = std::min({count, outgoing_.size(), sizeof burst});
  for (size_t i = 0; i < count; ++i) burst[i] = outgoing_[i].byte;
  return write(fd_, burst, count);
}

int Wire::kernel_queued() const {
  return kind_ == WireKind::Tcp ? tcp_unsent(fd_) : serial_device_queued(fd_);
}

void Wire::flush(line::Picos now) {
  if (!outgoing_.empty() && next_write_ + gather_ > now) return;
  write_due(now);
}

line::Picos Wire::wall_now(line::Picos now) const { return wall_clock_(now); }

// How many of the first `most` bytes queued the wall clock's UART has
// started by `wall`.
size_t Wire::started_by(line::Picos wall, size_t most) const {
  size_t count = 0;
  while (count < most && outgoing_[count].wall_start <= wall) ++count;
  return count;
}

void Wire::write_due(line::Picos now) {
  const line::Picos character = line::byte_time(rate_);
  // A full kernel delays the bytes but not their due times: a backlog that
  // formed while it was full goes at once when it has room again, as far as
  // the wall clock lets it.
  while (!outgoing_.empty() && !lost_ && !stopped_by_xoff_ && next_write_ <= now && retry_at_ <= now) {
    // Where the kernel paces the line, a byte at a time, each after a look at its queue.
    size_t due = kernel_paces_ ? 1 : size_t(std::min<line::Picos>((now - next_write_) / character + 1,
                                                                  kMostInOneWrite));
    due = std::min(due, outgoing_.size());
    // A caller that ran late catches up on its own clock, not on the wire.
    const line::Picos wall = wall_now(now);
    const line::Picos ahead = gather_ + kAheadCharacters * character;
    due = started_by(wall + ahead, due);
    if (due == 0) {
      retry_at_ = now + (outgoing_.front().wall_start - ahead - wall);
      return;
    }
    if (most_queued_ >= 0) {
      const int queued = kernel_queued();
      if (queued > most_queued_) {
        retry_at_ = now + character / 4;
        return;
      }
      due = std::min(due, size_t(most_queued_ - queued + 1));
    }
    const ssize_t written = write_front(due);
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        retry_at_ = now + (com_port_ && com_port_->window_full() ? kWindowRetry : character / 4);
        return;
      }
      mark_lost(failure(errno));
      return;
    }
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + written);
    // Due times, so a late call catches up on its clock; the wall clock and the
    // kernel's queue bound the burst.
    next_write_ += line::Picos(written) * character;
    if (size_t(written) < due) {
      retry_at_ = now + character / 4;  // the kernel took only part of it
      return;
    }
  }
}

line::Picos Wire::ready_for_byte(line::Picos now) {
  if (outgoing_.size() < kMostWaiting || lost_) return now;
  flush(now);
  if (outgoing_.size() < kMostWaiting || lost_) return now;
  if (stopped_by_xoff_) return now + kXoffHoldCharacters * line::byte_time(rate_);
  return std::max(next_write_, retry_at_);
}

void Wire::set_xon_xoff(bool on) {
  if (com_port_) {
    if (!lost_) com_port_->set_xon_xoff(on);
    return;
  }
  obeys_xon_xoff_ = on;
  if (!on) stopped_by_xoff_ = false;
}

// The last XON or XOFF read decides, as on a UART that obeys them.
void Wire::watch_flow_control(std::string_view data) {
  if (!obeys_xon_xoff_) return;
  for (const char byte : data) {
    if (byte == CSTOP) stopped_by_xoff_ = true;
    if (byte == CSTART) stopped_by_xoff_ = false;
  }
}

void Wire::pump(line::Picos now, uint32_t bit_rate, line::Picos read_ahead) {
  if (lost_) return;
  const line::Picos character = line::byte_time(bit_rate);
  // What a late reader finds came after its last look; the last byte's stop
  // bit ended by the time it reads.
  const line::Picos looked = std::exchange(last_look_, now);
  uint8_t buffer[4096];
  for (int reads = 0; reads < kMostReadsPerPump; ++reads) {
    size_t wanted = sizeof buffer;
    if (read_ahead != line::kNever) {
      const line::Picos first = std::max(now, last_arrival_ + character);
      const line::Picos end = now + read_ahead;
      if (first >= end) return;
      wanted = std::min<size_t>(wanted, size_t((end - first) / character) + 1);
    }
    const ssize_t count = read(fd_, buffer, wanted);
    if (count == 0) {
      // A closed connection; a tty hung up (a pty without its other side, a
      // device unplugged).
      mark_lost(kind_ == WireKind::Tcp ? "connection closed by peer" : "hang-up");
      return;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) {
      mark_lost(failure(errno));
      return;
    }
    if (count < 0) return;
    const std::string_view data =
        com_port_ ? com_port_->received(buffer, size_t(count))
                  : std::string_view(reinterpret_cast<const char *>(buffer), size_t(count));
    if (com_port_ && com_port_->failed()) {
      mark_lost("telnet protocol error");
      return;
    }
    watch_flow_control(data);
    line::Picos first = now;
    const line::Picos back_to_back = line::Picos(data.size() ? data.size() - 1 : 0) * character;
    // A far UART that paces what is read ahead sends from now on, not before.
    if (read_late_ && read_ahead == line::kNever)
      first = std::max(looked, now > back_to_back ? now - back_to_back : 0);
    for (const char byte : data) {
      last_arrival_ = std::max(first, last_arrival_ + character);
      incoming_.push_back({uint8_t(byte), last_arrival_});
    }
    // A short read emptied the kernel's buffer: no need to ask again.
    if (size_t(count) < wanted) return;
  }
}

bool Wire::take(line::Picos now, uint8_t &byte, line::Picos &at) {
  if (incoming_.empty() || incoming_.front().at > now) return false;
  byte = incoming_.front().byte;
  at = incoming_.front().at;
  incoming_.pop_front();
  return true;
}

line::Picos Wire::next_event() const {
  line::Picos next = line::kNever;
  if (!outgoing_.empty() && !lost_ && !stopped_by_xoff_) next = std::max(next_write_ + gather_, retry_at_);
  if (!incoming_.empty()) next = std::min(next, incoming_.front().at);
  return next;
}

std::string Wire::failure(int error) const {
  // Writing to a connection the peer has closed; a pty whose other side closed.
  if (error == EPIPE && kind_ == WireKind::Tcp) return "connection closed by peer";
  if (error == EIO && kind_ == WireKind::PtyMaster) return "hang-up";
  return std::strerror(error);
}

void Wire::mark_lost(std::string reason) {
  lost_ = true;
  lost_reason_ = std::move(reason);
  outgoing_.clear();
}

}  // namespace host
