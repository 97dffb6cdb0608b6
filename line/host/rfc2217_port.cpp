#include "line/host/rfc2217_port.h"

#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line/host/tcp_socket.h"
#include "line/peer.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kComPortOption = 44;
constexpr unsigned char kTimingMark = 6;

// While the far UART obeys XON/XOFF, the modem's holds back up into the
// server and the network, not to fwx: at most this much is written beyond
// what the server has read, so the backlog stays far below the time the
// program waits for a verdict; a timing mark is asked for this often.
constexpr uint64_t kMostUnread = 4096;
constexpr uint64_t kMarkEvery = 512;

// Client-to-server command codes and values.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kServerReply = 100;  // added to the command's code
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kOneStopBit = 1;
constexpr uint8_t kNoFlowControl = 1;
constexpr uint8_t kXonXoffFlowControl = 2;
constexpr uint8_t kDtrOn = 8, kDtrOff = 9;
constexpr uint8_t kRtsOn = 11, kRtsOff = 12;

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {kComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// The kernel normally sends at once; a peer that stopped reading must not
// hold the run for ever.
constexpr auto kMostSendWait = std::chrono::milliseconds(100);

// A server settles its options in a few answers; one that keeps asking gets
// no more than these, however long it goes on.
constexpr int kMostAnswers = 64;

Clock::duration character_time(uint32_t bit_rate) {
  return std::chrono::nanoseconds(line::byte_time(bit_rate) / 1000);
}

}  // namespace

Rfc2217Port::Rfc2217Port(int fd)
    : fd_(fd), telnet_(telnet_init(kOptions, on_event, 0, this)), answers_left_(kMostAnswers) {
  if (!telnet_) failed_ = true;
}

Rfc2217Port::~Rfc2217Port() {
  if (telnet_) telnet_free(telnet_);
}

void Rfc2217Port::on_event(telnet_t *, telnet_event_t *event, void *self) {
  Rfc2217Port &port = *static_cast<Rfc2217Port *>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      port.data_.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      if (port.answering_) {
        port.answer(event->data.buffer, event->data.size);
      } else {
        port.pending_.append(event->data.buffer, event->data.size);
      }
      break;
    case TELNET_EV_DO:
      if (event->neg.telopt == kComPortOption) port.com_port_agreed_ = true;
      break;
    case TELNET_EV_SUBNEGOTIATION: {
      const auto *body = reinterpret_cast<const uint8_t *>(event->sub.buffer);
      if (event->sub.telopt == kComPortOption && event->sub.size == 5 &&
          body[0] == kServerReply + kSetBaudRate)
        port.rate_answered(uint32_t(body[1]) << 24 | uint32_t(body[2]) << 16 |
                           uint32_t(body[3]) << 8 | body[4]);
      break;
    }
    case TELNET_EV_ERROR:
      port.failed_ = true;
      break;
    default:
      // The far port's line and modem state, warnings: nothing the line needs.
      break;
  }
}

bool Rfc2217Port::open(int wait_ms, std::string &error) {
  if (failed_) {
    error = "cannot start telnet";
    return false;
  }
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, kComPortOption);
  write_pending();

  const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  // A refusal passes unseen (libtelnet reports none to an offer of ours), so
  // a server that will not take the option costs the whole wait.
  while (!com_port_agreed_ && !failed_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable{fd_, POLLIN, 0};
    if (left <= 0 || poll(&readable, 1, int(left)) <= 0) break;
    uint8_t buffer[256];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count == 0) {
      error = "the server closed the connection during telnet negotiation";
      return false;
    }
    if (count < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    // Serial data before the port is set up answers nothing of ours.
    received(buffer, size_t(count));
  }
  if (failed_) {
    error = write_errno_ ? std::strerror(write_errno_) : "telnet protocol error";
    return false;
  }
  if (!com_port_agreed_) {
    error = "the server did not agree telnet COM-PORT-OPTION (RFC 2217) within " +
            std::to_string(wait_ms) + " ms; a raw TCP port is tcp:HOST:PORT";
    return false;
  }
  command(kSetDataSize, 8);
  command(kSetParity, kParityNone);
  command(kSetStopSize, kOneStopBit);
  command(kSetControl, kNoFlowControl);
  write_pending();
  if (failed_) error = std::strerror(write_errno_);
  return !failed_;
}

ssize_t Rfc2217Port::write_character(uint8_t byte) {
  if (!write_pending() || window_full()) {
    errno = failed_ ? EPIPE : EAGAIN;
    return -1;
  }
  const char data = char(byte);
  telnet_send(telnet_, &data, 1);
  ++written_;
  if (xon_xoff_ && !mark_asked_ && written_ - mark_at_ >= kMarkEvery) {
    mark_asked_ = true;
    mark_at_ = written_;
    // Sent past libtelnet's option states: a refusal, the usual answer, is
    // then no event of its own, and the answers are looked for as read.
    const char option = char(kTimingMark);
    telnet_iac(telnet_, TELNET_DO);
    telnet_send(telnet_, &option, 1);
  }
  if (rate_) far_end_idle_ = std::max(Clock::now(), far_end_idle_) + character_time(rate_);
  write_pending();
  return 1;
}

std::string_view Rfc2217Port::received(const uint8_t *bytes, size_t count) {
  data_.clear();
  if (xon_xoff_) look_for_mark_answer(bytes, count);
  answering_ = true;
  telnet_recv(telnet_, reinterpret_cast<const char *>(bytes), count);
  answering_ = false;
  write_pending();
  return data_;
}

// libtelnet answers every refused request again, and every flip of a peer
// that keeps changing its mind: only an answer that differs from the last
// one about the same option goes out, and only so many in all.
void Rfc2217Port::answer(const char *bytes, size_t size) {
  const auto *reply = reinterpret_cast<const uint8_t *>(bytes);
  if (size == 3 && reply[0] == TELNET_IAC && reply[1] >= TELNET_WILL) {
    uint8_t &last = reply[1] <= TELNET_WONT ? our_answer_[reply[2]] : their_answer_[reply[2]];
    if (last == reply[1]) return;
    last = reply[1];
  }
  if (answers_left_ == 0) return;
  --answers_left_;
  pending_.append(bytes, size);
}

// ser2net sets the new rate on the device as soon as the command arrives,
// whatever its UART still holds, so the command must not arrive before the
// bytes at the old rate have left. The network delays both alike: sent when
// the far UART would be idle had the network taken no time, the command
// arrives when it is; one character more absorbs the jitter.
bool Rfc2217Port::far_end_idle() {
  if (failed_) return true;
  const auto now = Clock::now();
  if (!idle_asked_) idle_asked_ = now;
  const bool sent = write_pending() && tcp_unsent(fd_) == 0;
  if (!sent && !failed_ && now < *idle_asked_ + kMostSendWait) return false;
  if (rate_ && now < far_end_idle_ + character_time(rate_)) return false;
  idle_asked_.reset();
  return true;
}

void Rfc2217Port::set_rate(uint32_t bit_rate) {
  if (bit_rate == rate_ || failed_) return;
  const uint8_t value[4] = {uint8_t(bit_rate >> 24), uint8_t(bit_rate >> 16),
                            uint8_t(bit_rate >> 8), uint8_t(bit_rate)};
  command(kSetBaudRate, value, sizeof value);
  rate_ = bit_rate;
  rates_unanswered_.push_back({bit_rate, Clock::now()});
  write_pending();
}

// The server answers each SET-BAUDRATE in turn with the rate it set.
void Rfc2217Port::rate_answered(uint32_t bit_rate) {
  if (rates_unanswered_.empty()) return;
  if (bit_rate != rates_unanswered_.front().rate && !rate_refused_)
    rate_refused_ = rates_unanswered_.front().rate;
  rates_unanswered_.pop_front();
}

uint32_t Rfc2217Port::unacknowledged_rate(std::chrono::milliseconds patience) const {
  if (rate_refused_) return rate_refused_;
  if (!rates_unanswered_.empty() && Clock::now() - rates_unanswered_.front().at >= patience)
    return rates_unanswered_.front().rate;
  return 0;
}

void Rfc2217Port::set_modem_lines(bool dtr, bool rts) {
  if (failed_) return;
  if (dtr_ != dtr) command(kSetControl, dtr ? kDtrOn : kDtrOff);
  if (rts_ != rts) command(kSetControl, rts ? kRtsOn : kRtsOff);
  dtr_ = dtr;
  rts_ = rts;
  write_pending();
}

bool Rfc2217Port::window_full() const {
  return xon_xoff_ && marks_answered_ && written_ - read_up_to_ >= kMostUnread;
}

void Rfc2217Port::look_for_mark_answer(const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if (mark_scan_ == 2 && byte == kTimingMark && mark_asked_) {
      mark_asked_ = false;
      marks_answered_ = true;
      read_up_to_ = mark_at_;
    }
    mark_scan_ = mark_scan_ == 0   ? (byte == TELNET_IAC ? 1 : 0)
                 : mark_scan_ == 1 ? (byte == TELNET_WILL || byte == TELNET_WONT ? 2 : 0)
                                   : 0;
  }
}

void Rfc2217Port::set_xon_xoff(bool on) {
  if (failed_ || on == xon_xoff_) return;
  command(kSetControl, on ? kXonXoffFlowControl : kNoFlowControl);
  xon_xoff_ = on;
  read_up_to_ = mark_at_ = written_;
  write_pending();
}

void Rfc2217Port::command(uint8_t code, const uint8_t *value, size_t size) {
  std::string body(1, char(code));
  body.append(reinterpret_cast<const char *>(value), size);
  telnet_subnegotiation(telnet_, kComPortOption, body.data(), body.size());
}

bool Rfc2217Port::write_pending() {
  while (!pending_.empty() && !failed_) {
    const ssize_t written = send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) return false;
      failed_ = true;
      write_errno_ = errno;
      return false;
    }
    pending_.erase(0, size_t(written));
  }
  return pending_.empty() && !failed_;
}

}  // namespace host
