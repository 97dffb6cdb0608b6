#include "platform/host/descriptor_line.h"

#include "platform/host/input_signal.h"

namespace host {

DescriptorLine::DescriptorLine(int fd, WireKind kind) : wire_(fd, kind) { signal_input_on(fd); }

void DescriptorLine::receive(uint8_t byte, uint32_t bit_rate, pc::Picos at) {
  // What came while the machine was catching up on the clock (an XOFF) is
  // taken in before another byte leaves, so it stops the flow as soon.
  if (input_signalled()) pump(at);
  wire_.set_rate(bit_rate);
  wire_.send(byte, at);
}

void DescriptorLine::line_state(uint32_t bit_rate, bool dtr, bool rts, pc::Picos at) {
  wire_.flush(at);
  wire_.set_rate(bit_rate);
  wire_.set_modem_lines(dtr, rts);
}

void DescriptorLine::advance(pc::Picos now, pc::LineSink &sink) {
  wire_.flush(now);
  pump(now);
  uint8_t byte;
  pc::Picos at;
  while (wire_.take(now, byte, at)) sink.arrive(byte, wire_.rate(), at);
}

}  // namespace host
