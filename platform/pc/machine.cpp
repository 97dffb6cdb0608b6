#include "platform/pc/machine.h"

#include "platform/pc/pc_machine.h"

namespace pc {

std::vector<UartPlacement> standard_com_ports() {
  return {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
}

Machine &Machine::boot(ClockMode mode, std::vector<UartPlacement> uarts) {
  PcMachine::make_current(std::make_unique<PcMachine>(mode, uarts));
  return PcMachine::current_pc();
}

Machine &Machine::current() { return PcMachine::current_pc(); }

}  // namespace pc
