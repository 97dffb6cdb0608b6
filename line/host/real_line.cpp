#include "line/host/real_line.h"

#include "line/host/input_signal.h"

namespace host {

RealLine::RealLine(int fd, WireKind kind, std::unique_ptr<Rfc2217Port> com_port)
    : telnet_hint_(kind == WireKind::Tcp && !com_port), wire_(fd, kind, std::move(com_port)) {
  signal_input_on(fd);
}

void RealLine::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  // What came while the machine was catching up on the clock (an XOFF) is
  // taken in before another byte leaves, so it stops the flow as soon.
  if (input_signalled()) pump(at);
  wire_.set_rate(bit_rate);
  if (xon_xoff_in_use_) wire_.set_xon_xoff(xon_xoff_in_use_());
  wire_.send(byte, at);
  notice_lost(at);
}

line::Picos RealLine::ready_for_byte(line::Picos now) {
  // Asking writes what is due: an XOFF that came first stops it.
  if (input_signalled()) pump(now);
  return wire_.ready_for_byte(now);
}

void RealLine::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) {
  wire_.write_due(at);
  wire_.set_rate(bit_rate);
  wire_.set_modem_lines(dtr, rts);
  notice_lost(at);
}

void RealLine::advance(line::Picos now, line::LineSink &sink) {
  // Only when input came (see input_signal.h): a read that finds nothing is
  // a system call per event. Read before writing: an XOFF that came stops
  // what would go now.
  if (input_signalled()) pump(now);
  wire_.flush(now);
  uint8_t byte;
  line::Picos at;
  while (wire_.take(now, byte, at)) {
    telnet_hint_.look_at(byte);
    sink.arrive(byte, wire_.rate(), at);
  }
}

void RealLine::write_due(line::Picos now) {
  if (input_signalled()) pump(now);
  wire_.write_due(now);
  notice_lost(now);
}

void RealLine::pump(line::Picos now) {
  wire_.pump(now, wire_.rate());
  notice_lost(now);
}

void RealLine::notice_lost(line::Picos at) {
  if (!wire_.lost() || lost_told_) return;
  lost_told_ = true;
  if (on_lost_) on_lost_(wire_.lost_reason(), at);
}

}  // namespace host
