// The line on the emulated UART over a device: a rate change the device
// cannot make yet is a state the machine's events carry, never a wait that
// stops the emulated clock.
#include "line/device_line.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/pc/machine.h"
#include "tests/support/held_line_device.h"

namespace {

constexpr uint16_t kBase = 0x3F8;

void set_divisor(pc::Machine &machine, uint16_t divisor) {
  machine.port_out(kBase + 3, 0x83);  // DLAB, 8N1
  machine.port_out(kBase, uint8_t(divisor));
  machine.port_out(kBase + 1, uint8_t(divisor >> 8));
  machine.port_out(kBase + 3, 0x03);
}

TEST(DeviceLineRateChange, ThePendingChangeLeavesTheClockAndTheTicksRunning) {
  auto owned = std::make_unique<fwx_test::HeldLineDevice>();
  fwx_test::HeldLineDevice &device = *owned;
  line::DeviceLine line(std::move(owned));
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual, {{kBase, 4}});
  machine.attach_line(&line);
  set_divisor(machine, 12);  // 9600 bit/s
  machine.port_out(kBase, 'A');
  machine.run_for(2 * line::byte_time(9600));
  ASSERT_EQ(device.sent, "A");

  // The far UART still sends "A" when the program switches to 19200 bit/s
  // and sends "B".
  device.far_end_drained = false;
  set_divisor(machine, 6);
  machine.port_out(kBase, 'B');
  const line::Picos asked = machine.now();
  const uint64_t ticks = machine.timer_ticks();
  machine.run_for(line::kPicosPerSecond);
  EXPECT_GE(machine.now(), asked + line::kPicosPerSecond);
  EXPECT_GE(machine.timer_ticks(), ticks + 18);
  EXPECT_EQ(device.sent, "A");
  EXPECT_EQ(device.rates.back().first, 9600u);

  device.far_end_drained = true;
  machine.run_for(2 * line::byte_time(9600));
  EXPECT_EQ(device.rates.back(), std::make_pair(19200u, size_t(1)));
  EXPECT_EQ(device.sent, "AB");
  machine.attach_line(nullptr);
}

}  // namespace
