#include "programs/fwx-modem/serve.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>

#include "line/host/traced_peer.h"
#include "line/host/wait_readable.h"
#include "line/paced_wire.h"
#include "modem/uart_sampling.h"
#include "programs/fwx-modem/own_lateness.h"
#include "programs/fwx-modem/phase_report.h"
#include "protocol/modem_constants.h"

namespace {

// How long a modem in the background waits for its peer, so that one whose
// fwx never came does not linger.
constexpr int kPeerWaitSeconds = 30;

// A serial port does not tell when its fwx has gone (over a socat pair or a
// cable without DCD nothing changes): once it came, a line quiet this long
// while the modem has nothing of its own to do means the run is over. fwx
// is never silent for so long towards a modem that is not busy.
constexpr line::Picos kDeviceQuiet = 12 * line::kPicosPerSecond;

// How long bytes streaming in wait to be taken together: a wakeup per batch,
// not per byte, and a few system calls per 35 bytes at 115200 bit/s. The
// modem's answers are late by as much at worst; its XOFF margin, 128 bytes,
// takes 11 ms to fill.
constexpr line::Picos kStreamBatch = line::kPicosPerSecond * 3 / 1000;

// How far ahead the modem reads from a far UART's queue (the pty's), in byte
// times, a batch window at least: a modem that wakes up late by less still
// takes the bytes back to back, as that UART sent them. Read only up to its
// clock, each late wakeup cost the stream its lateness for good, and on a
// loaded machine at 9600 bit/s that added up over an image to more than the
// downloader waits for the verdict. 32 bytes stay well inside the 128 the
// modem keeps after its XOFF.
constexpr uint32_t kReadAheadBytes = 32;

line::Picos read_ahead(uint32_t bit_rate) {
  return std::max(kStreamBatch, kReadAheadBytes * line::byte_time(bit_rate));
}

// The modem's bytes go out on the wire at the rate it sends them; where the
// line's rate is set at the other end, the UART there hears them at that rate
// when they leave. A byte at another rate than the one before it keeps its
// distance from that one, however late the modem woke: the far end switches
// in between (the probe's echo, then the identification).
class WireSink : public line::LineSink {
 public:
  WireSink(line::PacedWire &wire, line::LineDevice &device, OwnLateness &lateness)
      : wire_(wire), device_(device), lateness_(lateness) {}
  void arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) override {
    waiting_.push_back({byte, bit_rate, at});
    release();
  }
  // Hands the wire what may leave by `now`.
  void release() {
    while (!waiting_.empty() && leaves_at(waiting_.front()) <= now) {
      hand_over(waiting_.front());
      waiting_.pop_front();
    }
  }
  // When release() has work next; kNever when nothing waits.
  line::Picos next_release() const { return waiting_.empty() ? line::kNever : leaves_at(waiting_.front()); }

  uint32_t far_rate = 0;  // 0: the other end follows the modem
  bool xoff_standing = false;  // the modem's last flow control byte was XOFF
  line::Picos now = 0;  // when the serving loop lets the modem's bytes go

 private:
  struct Sent {
    uint8_t byte;
    uint32_t bit_rate;
    line::Picos at;  // its stop bit, on the modem's clock
  };

  line::Picos leaves_at(const Sent &sent) const {
    if (last_.bit_rate == 0 || sent.bit_rate == last_.bit_rate) return sent.at;
    return last_left_ + (sent.at - last_.at);
  }

  void hand_over(const Sent &sent) {
    uint8_t byte = sent.byte;
    if (far_rate) byte = modem::sample_at_rate(byte, sent.bit_rate, far_rate);
    if (byte == XOFF || byte == XON) {
      xoff_standing = byte == XOFF;
      lateness_.flow_control(xoff_standing, sent.at, now, bytes_sent_before());
    }
    const line::Picos at = std::max(sent.at, leaves_at(sent));
    wire_.set_rate(sent.bit_rate, at);
    wire_.send(byte, at);
    last_ = sent;
    last_left_ = now;
  }

  // When an XOFF leaves: the bytes the far end sent before it, read already
  // but stamped later, or still waiting in the device.
  uint64_t bytes_sent_before() const {
    return wire_.read_stamped_after(now) + uint64_t(std::max(device_.unread(), 0));
  }

  line::PacedWire &wire_;
  line::LineDevice &device_;
  OwnLateness &lateness_;
  std::deque<Sent> waiting_;
  Sent last_{0, 0, 0};
  line::Picos last_left_ = 0;  // when the last one was handed to the wire
};

// Losses of either phase so far.
uint64_t overrun_bytes(const modem::Modem &modem) {
  return modem.stats(modem::Phase::Loader).overrun_bytes + modem.stats(modem::Phase::Code).overrun_bytes;
}

class Server {
 public:
  Server(modem::Modem &modem, line::LineDevice &device, const ServeSettings &settings,
         host::LineTrace *trace)
      : modem_(modem),
        device_(device),
        wire_(device),
        settings_(settings),
        trace_(trace),
        line_(trace ? traced_.emplace(modem, *trace) : static_cast<line::Peer &>(modem)),
        lateness_(modem::ReceiveBuffer::kCapacity - modem::ReceiveBuffer::kStopLevel, kStreamBatch),
        sink_(wire_, device_, lateness_) {
    wire_.read_late(true);  // the loop sleeps while bytes stream in
  }

  void run() {
    while (!wire_.lost() && step(monotonic_now())) {
    }
    if (wire_.lost()) take_the_rest();
    if (trace_ && wire_.lost()) trace_->lost(device_.lost_reason(), monotonic_now());
    reporter_.check(modem_, true);
  }

 private:
  // One look at the line; false once the run is over.
  bool step(line::Picos now) {
    lateness_.woke(planned_wake_, now);
    if (!device_.tells_far_end_leaving() && came_ && line_.next_event() == line::kNever &&
        sink_.next_release() == line::kNever &&
        now - last_heard_ >= kDeviceQuiet)
      return false;
    // A fixed-rate line carries its one rate, a pty the rate the other side set.
    const uint32_t carried = settings_.fixed_rate ? settings_.fixed_rate : device_.carried_rate();
    // A waiting peer has set the pty's rate already: its leaving ends the
    // modem even when it never sent a byte.
    if (settings_.give_up_at != line::kNever && carried) arrived();
    if (!came_ && now >= settings_.give_up_at) {
      nobody_came();
      return false;
    }
    const uint32_t rate = carried ? carried : expected_rate();
    if (device_.follows_rate()) wire_.set_rate(rate, now);
    if (trace_) trace_->rate(rate, now);
    last_rate_ = rate;
    const bool streaming = take_in(now, rate, carried);
    if (streaming) arrived();
    sink_.far_rate = carried;
    sink_.now = now;
    sink_.release();
    line_.advance(now, sink_);
    wire_.flush(now);
    tell_own_lateness(now);
    reporter_.check(modem_, false);
    sleep(now, streaming);
    return true;
  }

  // Where nothing tells the rate: a modem waiting for the attention
  // autobauds, so it hears it at the attention rate, and after that at the
  // rate it expects.
  uint32_t expected_rate() const {
    return modem_.state() == modem::ModemState::Command ? settings_.attention_rate : modem_.listen_rate();
  }

  // Bytes over a pty or TCP come as the other side paced them. A port in
  // front of the pty that obeys XON/XOFF sends at its rate and stops at the
  // modem's XOFF: the pty's queue is its queue. True when bytes came.
  bool take_in(line::Picos now, uint32_t rate, uint32_t carried) {
    if (!device_.far_end_obeys_xon_xoff()) {
      wire_.pump(now, device_.follows_rate() || carried ? rate : kFastestRate);
    } else if (!sink_.xoff_standing) {
      wire_.pump(now, rate, read_ahead(rate));
    }
    const bool streaming = hand_in(now, rate).has_value();
    if (streaming) last_heard_ = now;
    return streaming;
  }

  // Gives the modem the bytes read that are due by `until`; the stamp of the
  // last, if any came.
  std::optional<line::Picos> hand_in(line::Picos until, uint32_t rate) {
    uint8_t byte;
    line::Picos at;
    std::optional<line::Picos> last;
    while (wire_.take(until, byte, at)) {
      lateness_.byte_taken(at);
      line_.receive(byte, rate, at);
      last = at;
    }
    return last;
  }

  // Bytes read ahead of their time when the far end went had left it: they
  // reach the modem, as the last bytes in a cable do.
  void take_the_rest() {
    const line::Picos last = hand_in(line::kNever, last_rate_).value_or(0);
    line_.advance(std::max(last, monotonic_now()), sink_);
  }

  // Woken at least once a second, to notice a pty the other side closed.
  // While bytes stream in, more are on their way: sleep a batch window
  // without waiting on the line, and take them all together.
  void sleep(line::Picos now, bool streaming) {
    const bool far_flow_control = device_.far_end_obeys_xon_xoff();
    const line::Picos next =
        streaming ? now + kStreamBatch
                  : std::min({line_.next_event(), wire_.next_event(), sink_.next_release()});
    line::Picos wait = std::min(next > now ? next - now : 0, line::kPicosPerSecond);
    // Bytes left in the pty's queue keep it readable: a batch window's sleep.
    if (far_flow_control) wait = std::min(wait, kStreamBatch);
    planned_wake_ = now + wait;
    host::wait_readable({streaming || far_flow_control ? -1 : device_.descriptor()}, wait);
  }

  // A real modem never stalls: where its own lateness overran its buffer,
  // the download's failure is the host's, not the sender's.
  void tell_own_lateness(line::Picos now) {
    const auto told = lateness_.check(overrun_bytes(modem_));
    if (!told) return;
    std::fprintf(stderr, "fwx-modem: %s\n", told->c_str());
    if (trace_) trace_->event(*told, now);
  }

  void arrived() {
    if (came_) return;
    came_ = true;
    device_.far_end_arrived();
  }

  modem::Modem &modem_;
  line::LineDevice &device_;
  line::PacedWire wire_;
  const ServeSettings settings_;
  host::LineTrace *trace_;
  std::optional<host::TracedPeer> traced_;
  line::Peer &line_;
  OwnLateness lateness_;
  WireSink sink_;
  PhaseReporter reporter_;
  bool came_ = false;
  line::Picos last_heard_ = 0;
  line::Picos planned_wake_ = 0;
  uint32_t last_rate_ = 0;  // the rate of the last look at the line
};

}  // namespace

line::Picos monotonic_now() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return line::picos(elapsed);
}

void nobody_came() {
  std::fprintf(stderr, "fwx-modem: nobody used the line within %d s\n", kPeerWaitSeconds);
}

line::Picos peer_wait_limit() { return monotonic_now() + kPeerWaitSeconds * line::kPicosPerSecond; }

void serve(modem::Modem &modem, line::LineDevice &device, const ServeSettings &settings,
           host::LineTrace *trace) {
  Server(modem, device, settings, trace).run();
}
