#include "platform/host/uart_drain.h"

#include <algorithm>

#include "platform/platform.h"

namespace host {

namespace {

constexpr uint16_t kLineStatus = 5;
constexpr uint8_t kTransmitterEmpty = 0x40;  // holding and shift register both

bool all_empty(const std::vector<pc::UartPlacement> &uarts) {
  return std::all_of(uarts.begin(), uarts.end(), [](const pc::UartPlacement &uart) {
    return port_in(uint16_t(uart.base + kLineStatus)) & kTransmitterEmpty;
  });
}

}  // namespace

void let_uarts_drain(pc::Machine &machine, const std::vector<pc::UartPlacement> &uarts) {
  interrupts_disable();
  const pc::Picos step = pc::byte_time(115200) / 4;
  for (pc::Picos waited = 0; !all_empty(uarts) && waited < pc::kPicosPerSecond; waited += step)
    machine.run_for(step);
}

}  // namespace host
