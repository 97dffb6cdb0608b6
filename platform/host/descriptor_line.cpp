#include "platform/host/descriptor_line.h"

namespace host {

void DescriptorLine::receive(uint8_t byte, uint32_t bit_rate, pc::Picos at) {
  wire_.set_rate(bit_rate);
  wire_.send(byte, at);
  notice_loss(at);
}

void DescriptorLine::line_state(uint32_t bit_rate, bool dtr, bool rts, pc::Picos at) {
  wire_.flush(at);
  wire_.set_rate(bit_rate);
  wire_.set_modem_lines(dtr, rts);
  notice_loss(at);
}

void DescriptorLine::advance(pc::Picos now, pc::LineSink &sink) {
  wire_.flush(now);
  pump(now);
  uint8_t byte;
  pc::Picos at;
  while (wire_.take(now, byte, at)) {
    telnet_hint_.look_at(byte);
    sink.arrive(byte, wire_.rate(), at);
  }
}

void DescriptorLine::pump(pc::Picos now) {
  wire_.pump(now, wire_.rate());
  notice_loss(now);
}

void DescriptorLine::notice_loss(pc::Picos at) {
  if (!wire_.dropped() || loss_told_) return;
  loss_told_ = true;
  if (on_loss_) on_loss_(wire_.lost_reason(), at);
}

}  // namespace host
