/*
 * Checks that opening the port hooks the vectors, unmasks the IRQ and programs the UART, that
 * closing undoes the hooks and the mask, and that set_divisor changes the rate alone. Each test
 * compares register snapshots and then passes a real byte over the line, so that both the settings
 * and their effect are seen. Parameters cover several bases, IRQs, masks and divisors.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "serial/uart.h"
#include "tests/support/serial_fixture.h"

namespace fwx_test {
namespace {

// Mask register of the first 8259; a set bit blocks that IRQ.
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kTickVector = 0x1C;

// The vector is the IRQ number plus 8, as the first 8259 is mapped on a PC: IRQ 3 gives 0x0B.
struct OpenCase {
  uint16_t base;
  uint8_t irq;
  uint8_t vector;
  uint8_t divisor;
  uint8_t mask_before;
  uint8_t found_dlm;  // divisor latch high byte left by an earlier program
};

// The mask is part of the name because two rows share base and IRQ 3 and differ only there.
std::string open_case_name(const ::testing::TestParamInfo<OpenCase> &info) {
  const OpenCase &c = info.param;
  char name[64];
  std::snprintf(name, sizeof name, "base%X_irq%d_mask%02X_dlm%d", c.base, c.irq, c.mask_before,
                c.found_dlm);
  return name;
}

class SerialOpenClose : public SerialTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SerialOpenClose, HooksUnmasksProgramsAndPutsEverythingBack) {
  const OpenCase &c = GetParam();
  boot({{c.base, c.irq}});
  PortSettings.base_address = c.base;
  PortSettings.irq = c.irq;
  PortSettings.divisor = c.divisor;
  port_out(kPicMask, c.mask_before);
  // Bit 7 of the line control register turns base + 1 into the divisor's high byte; clearing it
  // afterwards brings back the interrupt enable register.
  port_out(c.base + 3, 0x80);
  port_out(c.base + 1, c.found_dlm);
  port_out(c.base + 3, 0x00);
  const uint8_t bit = 1u << c.irq;
  const FarAddress irq_before = machine().vector(c.vector);
  const FarAddress tick_before = machine().vector(kTickVector);

  serial_open();

  EXPECT_TRUE(interrupts_enabled());
  EXPECT_EQ(machine().vector(c.vector), routine_address(ROUTINE_SERIAL));
  EXPECT_EQ(machine().vector(kTickVector), routine_address(ROUTINE_TICK));
  // For IRQ 3, 0xBC & ~0x08 gives 0xB4. The row that starts at 0xB4 has the bit clear already, and
  // closing must then leave it clear.
  EXPECT_EQ(machine().pic_mask(), c.mask_before & ~bit);
  const pc::UartRegisters opened = machine().uart_registers(c.base);
  // Opening has to write both divisor bytes: with a high byte of 1 left over, divisor 6 would act
  // as 0x106.
  EXPECT_EQ(opened, (pc::UartRegisters{0x03, 0x00, 0x03, 0x0B, c.divisor}));

  // The IRQ really reaches serial_isr.
  peer_.send({0x5A}, 115200 / c.divisor, machine().now());
  ASSERT_TRUE(run_until([] { return RxRing.head != RxRing.tail; }));
  uint8_t got = 0;
  EXPECT_EQ(serial_get(&got), -1);
  EXPECT_EQ(got, 0x5A);

  serial_close();

  EXPECT_TRUE(interrupts_enabled());
  EXPECT_EQ(machine().vector(c.vector), irq_before);
  EXPECT_EQ(machine().vector(kTickVector), tick_before);
  // The mask bit as found: IRQ 2 is the cascade of an AT's second 8259.
  EXPECT_EQ(machine().pic_mask(), c.mask_before);
  // Closing gives back vectors and mask but leaves the UART programmed as it was opened.
  EXPECT_EQ(machine().uart_registers(c.base), opened);
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialOpenClose,
                         ::testing::Values(OpenCase{0x2F8, 3, 0x0B, 2, 0xBC, 0},
                                           OpenCase{0x2F8, 3, 0x0B, 2, 0xB4, 0},
                                           OpenCase{0x3F8, 4, 0x0C, 6, 0xBC, 1},
                                           OpenCase{0x2E8, 2, 0x0A, 12, 0xBC, 0},
                                           OpenCase{0x3E8, 2, 0x0A, 3, 0xF8, 0},
                                           OpenCase{0x3E8, 7, 0x0F, 1, 0x3C, 0}),
                         open_case_name);

// The rate is 115200 / divisor, so 12 gives 9600 and 3 gives 38400.
struct DivisorCase {
  uint8_t divisor;
  uint32_t bit_rate;
  bool interrupts_on;
};

std::string divisor_case_name(const ::testing::TestParamInfo<DivisorCase> &info) {
  return "divisor" + std::to_string(info.param.divisor) +
         (info.param.interrupts_on ? "_enabled" : "_disabled");
}

class SetDivisor : public SerialTest, public ::testing::WithParamInterface<DivisorCase> {};

TEST_P(SetDivisor, KeepsLineFormatAndInterruptStateAndSetsTheRate) {
  const DivisorCase &c = GetParam();
  const uint16_t lcr = 0x2F8 + 3;
  serial_open();
  // A line format other than the one serial_open writes, so a rewrite from
  // scratch would show.
  port_out(lcr, 0x1B);
  PortSettings.divisor = c.divisor;
  // Run in both states, because set_divisor must put back the state it found and not simply enable
  // interrupts.
  interrupts_restore(c.interrupts_on);

  set_divisor();

  EXPECT_EQ(interrupts_enabled(), c.interrupts_on);
  // Needed in the disabled rows before the machine runs on.
  interrupts_enable();
  EXPECT_EQ(machine().uart_registers(0x2F8), (pc::UartRegisters{0x03, 0x00, 0x1B, 0x0B, c.divisor}));

  // Back to eight bits without parity before a byte is sent.
  port_out(lcr, 0x03);
  EXPECT_EQ(serial_put('U'), -1);
  ASSERT_TRUE(run_until([&] { return peer_.received().size() == 1; }));
  EXPECT_EQ(peer_.received()[0].value, 'U');
  // The rate is seen twice, on the byte itself and in the line state reported to the peer.
  EXPECT_EQ(peer_.received()[0].bit_rate, c.bit_rate);
  EXPECT_EQ(peer_.line_bit_rate(), c.bit_rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, SetDivisor,
                         ::testing::Values(DivisorCase{12, 9600, true}, DivisorCase{12, 9600, false},
                                           DivisorCase{1, 115200, true}, DivisorCase{1, 115200, false},
                                           DivisorCase{3, 38400, true}),
                         divisor_case_name);

}  // namespace
}  // namespace fwx_test
