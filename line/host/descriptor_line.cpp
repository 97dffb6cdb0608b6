#include "line/host/descriptor_line.h"

#include "line/host/input_signal.h"

namespace host {

DescriptorLine::DescriptorLine(int fd, WireKind kind, std::unique_ptr<Rfc2217Port> com_port)
    : telnet_hint_(kind == WireKind::Tcp && !com_port), wire_(fd, kind, std::move(com_port)) {
  signal_input_on(fd);
}

void DescriptorLine::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  // What came while the machine was catching up on the clock (an XOFF) is
  // taken in before another byte leaves, so it stops the flow as soon.
  if (input_signalled()) pump(at);
  wire_.set_rate(bit_rate);
  if (xon_xoff_in_use_) wire_.set_xon_xoff(xon_xoff_in_use_());
  wire_.send(byte, at);
  notice_loss(at);
}

void DescriptorLine::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos at) {
  wire_.flush(at);
  wire_.set_rate(bit_rate);
  wire_.set_modem_lines(dtr, rts);
  notice_loss(at);
}

void DescriptorLine::advance(line::Picos now, line::LineSink &sink) {
  wire_.flush(now);
  pump(now);
  uint8_t byte;
  line::Picos at;
  while (wire_.take(now, byte, at)) {
    telnet_hint_.look_at(byte);
    sink.arrive(byte, wire_.rate(), at);
  }
}

void DescriptorLine::pump(line::Picos now) {
  wire_.pump(now, wire_.rate());
  notice_loss(now);
}

void DescriptorLine::notice_loss(line::Picos at) {
  if (!wire_.dropped() || loss_told_) return;
  loss_told_ = true;
  if (on_loss_) on_loss_(wire_.lost_reason(), at);
}

}  // namespace host
