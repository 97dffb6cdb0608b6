#include "line/host/real_line.h"

#include <poll.h>

#include <chrono>

#include "line/host/input_signal.h"

namespace host {

RealLine::RealLine(std::unique_ptr<line::LineDevice> device) : DeviceLine(std::move(device)) {
  signal_input_on(fd());
}

bool RealLine::input_may_have_come() { return input_signalled(); }

void RealLine::finish(line::Picos now) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  // The port is left as open() found it for the next program, and the
  // bytes still queued are no longer held back for a server's timing mark.
  wire().set_xon_xoff(false);
  // A full kernel, or a rate change waiting for the bytes before it.
  while (!wire().write_out(now) && Clock::now() < deadline) poll(nullptr, 0, 1);
  device().close();
}

}  // namespace host
