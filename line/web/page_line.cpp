/*
 * Builds the line on a PortDevice and drains it, within bounds, at the end.
 */
#include "line/web/page_line.h"

#include <chrono>
#include <memory>

#include "line/web/port_device.h"

namespace web {

PageLine::PageLine() : DeviceLine(std::make_unique<PortDevice>()) {}

void PageLine::finish(line::Picos now, const std::function<void()> &wait_a_moment) {
  using Clock = std::chrono::steady_clock;
  // Timed by the host's clock, since `now` stays the same through every retry.
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  while (!wire().write_out(now) && Clock::now() < deadline) wait_a_moment();
  device().close();
}

}  // namespace web
