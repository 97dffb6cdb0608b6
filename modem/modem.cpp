/*
 * Runs the modem in virtual time: receive() and advance() first fire the internal events that are
 * due, then deal with bytes. A received byte passes through the noise to take(), which looks for
 * the attention sequence before handing the byte to the current state. Replies go through send(),
 * which only queues them with start and stop times; advance() delivers those that have ended. A
 * download passes through attention, query, command, erase, stream and verdict to a restart, and
 * phase_ picks the settings, noise, memory and statistics in use.
 */
#include "modem/modem.h"

#include <algorithm>

#include "modem/carried_images.h"
#include "modem/uart_sampling.h"

namespace modem {
namespace {

using line::byte_time;
using line::kNever;
using line::Picos;

constexpr Picos kMillisecond = line::kPicosPerSecond / 1000;

constexpr uint32_t kQueryRate = 19200;
constexpr uint32_t kEchoRate = 9600;

// Beyond the downloader's settle period of at most 2 ticks after the query.
constexpr Picos kEchoDelay = 3 * kTick;
constexpr Picos kIdentDelay = kTick;  // from the echo to the identification
constexpr Picos kAnswerDelay = 5 * kMillisecond;
constexpr Picos kStatusDelay = 5 * kMillisecond;
constexpr Picos kEraseTime = 1500 * kMillisecond;
constexpr Picos kCrcTime = 200 * kMillisecond;
// Within the downloader's waits of 23 and 72 ticks.
constexpr Picos kLoaderRestart = 800 * kMillisecond;
// A PC tick is about 55 ms, so 800 ms is near 15 of the 23 ticks and 2500 ms near 46 of the 72.
constexpr Picos kFirmwareRestart = 2500 * kMillisecond;
constexpr Picos kChatterPeriod = kTick;
constexpr const char kChatterLine[] = "\r\nRING\r\n";

// The scenario supplies the four bytes before this one; it goes out only when the scenario's count
// is 5.
constexpr uint8_t kFifthIdentByte = 0x00;

}  // namespace

// The noise order must match index(): loader first, code second.
Modem::Modem(Scenario scenario, std::shared_ptr<const FirmwareRelease> release)
    : scenario_(scenario),
      release_(std::move(release)),
      noise_{LineNoise(scenario.loader.noise_ppm, scenario.loader.seed),
             LineNoise(scenario.code.noise_ppm, scenario.code.seed)} {}

// take() samples a byte at this rate only after the attention check has seen it at its own rate.
uint32_t Modem::listen_rate() const { return state_ == ModemState::AwaitQuery ? kQueryRate : line_rate_; }

// Equality covers the written marks as well as the values, so a stray record that wrote 0xFF over
// erased flash still counts as a difference.
bool Modem::flash_matches_modem_code() const { return flash_ == release_->modem_code_flash(); }

bool Modem::ram_matches_loader() const { return ram_ == release_->loader_ram(); }

// ---- time --------------------------------------------------------------------

void Modem::receive(uint8_t byte, uint32_t bit_rate, Picos at) {
  // Events due at or before the arrival come first, so the byte meets the state of that moment.
  run_until(at);
  take(noise().pass(byte), bit_rate);
}

// The front of output_ ends first, since send() lays bytes end to end.
Picos Modem::next_event() const {
  return std::min(next_internal_event(), output_.empty() ? kNever : output_.front().end);
}

void Modem::advance(Picos now, line::LineSink &sink) {
  // Must precede delivery: an event may queue bytes that are themselves due by now.
  run_until(now);
  while (!output_.empty() && output_.front().end <= now) {
    sink.arrive(output_.front().byte, output_.front().rate, output_.front().end);
    output_.pop_front();
  }
}

// Asks for the next event again after each firing, because one can set another, as the verdict
// sets the restart. Each firing has to clear or move its own cause, or the loop would not end.
void Modem::run_until(Picos t) {
  for (Picos event = next_internal_event(); event <= t; event = next_internal_event()) {
    now_ = std::max(now_, event);
    fire_one();
  }
  now_ = std::max(now_, t);
}

Picos Modem::next_internal_event() const {
  return std::min(std::min(deadline_, hold_until_), std::min(chatter_next_, flow_release_time()));
}

// When the programmer will have drained the buffer far enough for XON.
Picos Modem::flow_release_time() const {
  // While a hold stands no release is due: the hold's expiry runs update_flow() itself.
  bool streaming = state_ == ModemState::Receiving || state_ == ModemState::Verifying;
  if (!streaming || !xoff_sent_ || hold_until_ != kNever) return kNever;
  return buffer_.drained_to(ReceiveBuffer::kGoLevel);
}

void Modem::fire_one() {
  if (deadline_ <= now_) {
    // Cleared before step(), which may set a new deadline for the restart; clearing it afterwards
    // would lose that one.
    deadline_ = kNever;
    step();
  } else if (hold_until_ <= now_) {
    hold_until_ = kNever;
    update_flow();
  } else if (chatter_next_ <= now_) {
    for (const char *c = kChatterLine; *c; ++c) send(static_cast<uint8_t>(*c));
    // The end is exclusive. With chatter_ticks at 3, lines go out 1 and 2 ticks after the answer;
    // the one at 3 is dropped.
    chatter_next_ = now_ + kChatterPeriod < chatter_until_ ? now_ + kChatterPeriod : kNever;
  } else {
    update_flow();
  }
}

// The timed step that ends the current state.
void Modem::step() {
  switch (state_) {
    case ModemState::Probing:
      // The deadline was the planned start of the identification, so command bytes are heard while
      // it is still going out.
      state_ = ModemState::AwaitCommand;
      command_bytes_ = 0;
      break;
    case ModemState::Erasing:
      if (!phase_scenario().status2) {
        state_ = idle_state();
        break;
      }
      // Queued before start_stream(), so that an XOFF or error byte sent there follows it on the
      // line.
      send(*phase_scenario().status2);
      if (*phase_scenario().status2 == ModemEraseComplete)
        start_stream();
      else
        state_ = idle_state();
      break;
    case ModemState::Verifying:
      give_verdict();
      break;
    case ModemState::Restarting:
      // A running loader makes the next attention sequence open the code phase; the new firmware
      // makes Interpreter the idle state.
      firmware_ = phase_ == Phase::Loader ? Firmware::Loader : Firmware::New;
      interpreter_ = {};
      heard_count_ = 0;
      state_ = idle_state();
      break;
    default:
      break;
  }
}

// ---- input -------------------------------------------------------------------

void Modem::take(uint8_t sent, uint32_t rate) {
  if (state_ == ModemState::Restarting) return;
  // Tested before the state and before sampling, so the sequence is recognised at any rate and
  // breaks off whatever is going on, even a stream.
  if (heard_attention(sent, rate)) {
    enter_download_mode(rate);
    return;
  }
  const uint8_t byte = sample_at_rate(sent, rate, listen_rate());
  switch (state_) {
    case ModemState::AwaitQuery:
      if (byte == IdentQuery) start_probe();
      break;
    case ModemState::AwaitCommand:
      take_command_byte(byte);
      break;
    case ModemState::Receiving:
      take_image_byte(byte);
      break;
    case ModemState::Interpreter:
      take_command_line_byte(byte);
      break;
    default:  // deaf, or waiting only for AttentionSequence
      break;
  }
}

// The whole sequence, every byte at one rate: the modem autobauds on it.
bool Modem::heard_attention(uint8_t byte, uint32_t rate) {
  const size_t size = heard_.size();
  heard_[heard_next_] = {byte, rate};
  // heard_next_ now points at the oldest byte of a full ring, where the comparison below starts.
  heard_next_ = (heard_next_ + 1) % size;
  if (heard_count_ < size) ++heard_count_;
  // Nearly every byte fails here: the sequence ends on one byte value.
  if (heard_count_ < size || byte != release_->values().attention[size - 1]) return false;
  for (size_t i = 0; i < size; ++i) {
    const auto &[heard, heard_rate] = heard_[(heard_next_ + i) % size];
    if (heard != release_->values().attention[i] || heard_rate != rate) return false;
  }
  heard_count_ = 0;
  return true;
}

void Modem::enter_download_mode(uint32_t rate) {
  // Has to come before the answer is queued: the answer starts later than now_ and would be
  // cancelled too.
  cancel_unsent_output();
  line_rate_ = rate;
  // Only a running loader leads on to the code phase; the resident and the new firmware both start
  // again with the loader.
  phase_ = firmware_ == Firmware::Loader ? Phase::Code : Phase::Loader;
  deadline_ = kNever;
  hold_until_ = kNever;
  xoff_sent_ = false;
  chatter_next_ = kNever;
  if (!phase_scenario().answer) {
    state_ = idle_state();
    return;
  }
  send(*phase_scenario().answer, line_rate_, now_ + kAnswerDelay);
  state_ = ModemState::AwaitQuery;
}

// The echo goes out at 9600 bit/s once the downloader has switched to it,
// the identification at the line rate after it.
void Modem::start_probe() {
  const PhaseScenario &s = phase_scenario();
  state_ = ModemState::Probing;
  Picos echo_at = now_ + kEchoDelay;
  if (s.echo) send(*s.echo, kEchoRate, echo_at);
  // Counted from the planned echo, so the identification keeps its time when the scenario sends no
  // echo.
  Picos ident_at = echo_at + kIdentDelay;
  const uint8_t ident[] = {s.country, s.platform, s.reserved, s.fourth, kFifthIdentByte};
  // All ask for the same start and send() places them end to end. A count of 3 sends country,
  // platform and reserved.
  for (int i = 0; i < s.ident; ++i) send(ident[i], line_rate_, ident_at);
  deadline_ = ident_at;
}

// command_bytes_ is the position in the command: 0 expects the command byte, 1 and 2 expect
// guard[0] and guard[1], and reaching 3 accepts it. A mismatch returns to idle without a reply.
void Modem::take_command_byte(uint8_t byte) {
  if (command_bytes_ == 0) {
    if (byte != LoaderCommand && byte != ModemCodeCommand) {
      state_ = idle_state();  // the refusal byte, or nonsense
      return;
    }
    command_ = byte;
    command_bytes_ = 1;
    return;
  }
  const uint8_t *guard = (command_ == LoaderCommand ? release_->values().loader_guard : release_->values().modem_code_guard).data();
  if (byte != guard[command_bytes_ - 1]) {
    state_ = idle_state();
    return;
  }
  if (++command_bytes_ == 3) accept_command();
}

void Modem::accept_command() {
  // The command byte has the last word on the phase. This comes first because the statistics,
  // memory and status byte below all depend on phase_.
  phase_ = command_ == LoaderCommand ? Phase::Loader : Phase::Code;
  stats_[index(phase_)] = {};
  memory().erase();
  send(phase_scenario().status1, line_rate_, now_ + kStatusDelay);
  state_ = ModemState::Erasing;
  deadline_ = now_ + kEraseTime;
}

void Modem::start_stream() {
  state_ = ModemState::Receiving;
  parser_ = {};
  // The programmer's pace, or the receive side's when that is slower.
  Picos per_byte = std::max(ReceiveBuffer::kFlashByteTime,
                            static_cast<Picos>(phase_scenario().pace * static_cast<double>(byte_time(line_rate_))));
  // With flow off nothing is lost and no XOFF is sent, not even for a scenario hold.
  buffer_ = phase_scenario().flow ? ReceiveBuffer::bounded(per_byte) : ReceiveBuffer::unbounded();
  crc_ = kCrcStart;
  xoff_sent_ = false;
  hold_until_ = kNever;
  // take_image_byte() compares its count after adding one and so never sees 0; an error or hold
  // set at 0 bytes has to act here.
  if (phase_scenario().error && phase_scenario().error->after == 0) {
    send(phase_scenario().error->byte);
    leave_stream(idle_state());
    return;
  }
  if (phase_scenario().xoff && phase_scenario().xoff->after == 0) hold_until_ = now_ + phase_scenario().xoff->ticks * kTick;
  update_flow();
}

void Modem::take_image_byte(uint8_t byte) {
  const PhaseScenario &s = phase_scenario();
  PhaseStats &stats = stats_[index(phase_)];
  // Lost bytes count too, so the scenario's positions follow what arrived, not what was stored.
  if (stats.image_bytes++ == 0) stats.first_byte = now_;
  stats.last_byte = now_;

  RecordParser::Outcome outcome = RecordParser::Outcome::Partial;
  // A lost byte reaches neither the CRC nor the parser, which takes the next stored byte in its
  // place.
  if (buffer_.take(now_)) {
    crc_ = crc16_step(crc_, byte);
    outcome = parser_.feed(byte, memory());
  } else {
    ++stats.overrun_bytes;  // lost, as a real UART loses it
  }
  if (outcome == RecordParser::Outcome::Bad) {
    send(ModemBadLineChecksum);
    leave_stream(idle_state());
    return;
  }
  // An error at 100 goes out on the hundredth byte, unless that byte completes a bad record, which
  // is handled first.
  if (s.error && stats.image_bytes == s.error->after) {
    send(s.error->byte);
    leave_stream(idle_state());
    return;
  }
  if (outcome == RecordParser::Outcome::End) {
    state_ = ModemState::Verifying;
    // drained_to(0) is 0 for an unbounded buffer, hence the max. With 256 bytes waiting at 122 µs
    // each, the verdict comes about 31 + 200 ms from now.
    deadline_ = std::max(now_, buffer_.drained_to(0)) + kCrcTime;
  }
  if (s.xoff && stats.image_bytes == s.xoff->after) hold_until_ = now_ + s.xoff->ticks * kTick;
  update_flow();
}

void Modem::give_verdict() {
  uint8_t checked = crc_ == release_->crc(phase_) ? ModemDownloadOk : ModemBadCrc;
  // The scenario's verdict has two layers: unset gives the checked result, set but empty gives no
  // verdict, and a byte replaces the result. A forced ModemDownloadOk therefore restarts the modem
  // even after a CRC mismatch.
  std::optional<uint8_t> verdict = phase_scenario().verdict.value_or(checked);
  stats_[index(phase_)].verdict = verdict;
  if (verdict) send(*verdict);
  if (verdict == ModemDownloadOk) {
    leave_stream(ModemState::Restarting);
    deadline_ = now_ + (phase_ == Phase::Loader ? kLoaderRestart : kFirmwareRestart);
  } else {
    leave_stream(idle_state());
  }
}

// A stream that ends never leaves the downloader stopped by an XOFF.
void Modem::leave_stream(ModemState next) {
  hold_until_ = kNever;
  // Callers queue their verdict or error byte first, so the XON follows it.
  if (xoff_sent_) send(XON);
  xoff_sent_ = false;
  state_ = next;
}

void Modem::take_command_line_byte(uint8_t byte) {
  CommandInterpreter::Reply reply = interpreter_.take(byte);
  for (char c : reply.bytes) send(static_cast<uint8_t>(c));
  if (reply.answered && phase_scenario().chatter_ticks > 0) {
    chatter_until_ = now_ + phase_scenario().chatter_ticks * kTick;
    chatter_next_ = now_ + kChatterPeriod;
  }
}

// ---- output ------------------------------------------------------------------

void Modem::send(uint8_t byte, uint32_t rate, Picos not_before) {
  // A byte waits for its requested time and for the line, so two bytes asked for at once go out
  // one after the other.
  Picos start = std::max(not_before, line_free_at_);
  line_free_at_ = start + byte_time(rate);
  output_.push_back({noise().pass(byte), rate, start, line_free_at_});
}

// What the modem had planned to say but not begun when it is woken again.
void Modem::cancel_unsent_output() {
  bool cancelled = false;
  // Starts never decrease along the queue, so removing from the back is enough; a byte already
  // begun is still delivered.
  while (!output_.empty() && output_.back().start > now_) {
    output_.pop_back();
    cancelled = true;
  }
  if (cancelled) line_free_at_ = output_.empty() ? now_ : output_.back().end;
}

// XOFF as the buffer fills to three quarters or a held stop begins; XON as it
// drains to a quarter with no stop held.
void Modem::update_flow() {
  if (state_ != ModemState::Receiving && state_ != ModemState::Verifying) return;
  if (!phase_scenario().flow) return;
  bool held = hold_until_ != kNever;
  // The two levels keep the flow from flapping: XOFF at 384 bytes, then stopped while at least 129
  // wait. At 128 the XON goes out, the very moment flow_release_time() names.
  bool stop = held || buffer_.holds_at_least(xoff_sent_ ? ReceiveBuffer::kGoLevel + 1 : ReceiveBuffer::kStopLevel, now_);
  if (stop == xoff_sent_) return;
  send(stop ? XOFF : XON);
  xoff_sent_ = stop;
}

}  // namespace modem
