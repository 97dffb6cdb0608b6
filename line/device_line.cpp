#include "line/device_line.h"

namespace line {

DeviceLine::DeviceLine(std::unique_ptr<LineDevice> device) : device_(std::move(device)), wire_(*device_) {}

void DeviceLine::receive(uint8_t byte, uint32_t bit_rate, Picos at) {
  // What came while the machine was catching up on the clock (an XOFF) is
  // taken in before another byte leaves, so it stops the flow as soon.
  if (input_may_have_come()) pump(at);
  wire_.set_rate(bit_rate, at);
  if (xon_xoff_in_use_) wire_.set_xon_xoff(xon_xoff_in_use_());
  wire_.send(byte, at);
  notice_lost(at);
}

void DeviceLine::line_state(uint32_t bit_rate, bool dtr, bool rts, Picos at) {
  wire_.write_due(at);
  wire_.set_rate(bit_rate, at);
  wire_.set_modem_lines(dtr, rts, at);
  notice_lost(at);
}

Picos DeviceLine::ready_for_byte(Picos now) {
  // Asking writes what is due: an XOFF that came first stops it.
  if (input_may_have_come()) pump(now);
  return wire_.ready_for_byte(now);
}

void DeviceLine::advance(Picos now, LineSink &sink) {
  // Read before writing: an XOFF that came stops what would go now.
  if (input_may_have_come()) pump(now);
  wire_.flush(now);
  uint8_t byte;
  Picos at;
  while (wire_.take(now, byte, at)) sink.arrive(byte, wire_.rate(), at);
  notice_lost(now);
}

void DeviceLine::write_due(Picos now) {
  if (input_may_have_come()) pump(now);
  wire_.write_due(now);
  notice_lost(now);
}

void DeviceLine::pump(Picos now) {
  wire_.pump(now, wire_.rate());
  notice_lost(now);
}

void DeviceLine::notice_lost(Picos at) {
  if (!wire_.lost() || lost_told_) return;
  lost_told_ = true;
  if (on_lost_) on_lost_(device_->lost_reason(), at);
}

}  // namespace line
