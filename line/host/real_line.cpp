#include "line/host/real_line.h"

#include <poll.h>

#include <chrono>

#include "line/host/input_signal.h"

namespace host {

RealLine::RealLine(std::unique_ptr<line::LineDevice> device)
    : device_(std::move(device)), wire_(*device_) {
  signal_input_on(device_->descriptor());
}

void RealLine::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  // What came while the machine was catching up on the clock (an XOFF) is
  // taken in before another byte leaves, so it stops the flow as soon.
  if (input_signalled()) pump(at);
  wire_.set_rate(bit_rate, at);
  if (xon_xoff_in_use_ && !wire_.lost()) device_->set_xon_xoff(xon_xoff_in_use_());
  wire_.send(byte, at);
  notice_lost(at);
}

void RealLine::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) {
  wire_.write_due(at);
  wire_.set_rate(bit_rate, at);
  wire_.set_modem_lines(dtr, rts, at);
  notice_lost(at);
}

void RealLine::advance(line::Picos now, line::LineSink &sink) {
  wire_.flush(now);
  // Only when input came (see input_signal.h): a read that finds nothing is
  // a system call per event.
  if (input_signalled()) pump(now);
  uint8_t byte;
  line::Picos at;
  while (wire_.take(now, byte, at)) sink.arrive(byte, wire_.rate(), at);
  notice_lost(now);
}

void RealLine::write_due(line::Picos now) {
  wire_.write_due(now);
  notice_lost(now);
}

void RealLine::pump(line::Picos now) {
  wire_.pump(now, wire_.rate());
  notice_lost(now);
}

void RealLine::finish(line::Picos now) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  // The port is left as open() found it for the next program, and the
  // bytes still queued are no longer held back for a server's timing mark.
  if (!wire_.lost()) device_->set_xon_xoff(false);
  // A full kernel, or a rate change waiting for the bytes before it.
  while (!wire_.write_out(now) && Clock::now() < deadline) poll(nullptr, 0, 1);
  device_->close();
}

void RealLine::notice_lost(line::Picos at) {
  if (!wire_.lost() || lost_told_) return;
  lost_told_ = true;
  if (on_lost_) on_lost_(device_->lost_reason(), at);
}

}  // namespace host
