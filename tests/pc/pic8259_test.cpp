// The 8259 on its own: edge-triggered requests, masking, priority, EOI.
#include <gtest/gtest.h>

#include "platform/pc/pic8259.h"

namespace {

using pc::Pic8259;

// Two devices sharing one request line: the line is high while either of them holds it.
constexpr uint32_t kSourceA = 1, kSourceB = 2;

// 0xF8 has bits 0 to 2 clear, and a clear bit lets its IRQ through: timer 0, keyboard 1 and
// cascade 2.
TEST(Pic8259, PowerOnMaskLeavesTimerKeyboardAndCascadeOpen) {
  Pic8259 pic;
  EXPECT_EQ(pic.read(0x21), 0xF8);
  pic.pulse(3);
  EXPECT_EQ(pic.deliverable(), -1) << "IRQ 3 is masked at power-on";
  pic.pulse(1);
  EXPECT_EQ(pic.deliverable(), 1);
}

// The line has already dropped when the mask opens, yet the edge was remembered. 0xF0 clears bit 3
// and so uncovers the request.
TEST(Pic8259, MaskedRequestIsLatchedUntilUnmasked) {
  Pic8259 pic;
  pic.set_line(3, kSourceA, true);
  pic.set_line(3, kSourceA, false);
  EXPECT_EQ(pic.deliverable(), -1);
  pic.write(0x21, 0xF0);
  EXPECT_EQ(pic.deliverable(), 3);
}

TEST(Pic8259, OnlyARisingEdgeRequests) {
  Pic8259 pic;
  pic.write(0x21, 0x00);
  pic.set_line(4, kSourceA, true);
  pic.acknowledge(4);
  pic.write(0x20, 0x20);
  pic.set_line(4, kSourceA, true);  // still high: no new edge
  EXPECT_EQ(pic.deliverable(), -1);
  pic.set_line(4, kSourceB, true);  // a second device on a line already high
  EXPECT_EQ(pic.deliverable(), -1);
  // Both devices must let go before the line is low, and only then does raising it count as a new
  // edge.
  pic.set_line(4, kSourceA, false);
  pic.set_line(4, kSourceB, false);
  pic.set_line(4, kSourceB, true);
  EXPECT_EQ(pic.deliverable(), 4);
}

// Bit n of each mask stands for IRQ n, so 0x18 is IRQ 3 and 4; an expected -1 means that nothing
// may be delivered.
struct PriorityCase {
  const char *name;
  uint8_t requests;    // pulsed
  uint8_t in_service;  // acknowledged before, not yet ended
  int expected;
};

class Pic8259Priority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(Pic8259Priority, TakesTheLowestNumberAboveEveryOneInService) {
  const PriorityCase &c = GetParam();
  Pic8259 pic;
  pic.write(0x21, 0x00);
  // The in-service set is built before the new requests, because acknowledging uses up a request:
  // with 0x10 in both masks, IRQ 4 has to be pulsed a second time. A request passes only if its
  // number is lower than any in service, so 3 gets past 4 but 4 does not get past 3.
  for (int irq = 0; irq < 8; ++irq) {
    if (c.in_service & (1 << irq)) {
      pic.pulse(uint8_t(irq));
      pic.acknowledge(irq);
    }
  }
  for (int irq = 0; irq < 8; ++irq)
    if (c.requests & (1 << irq)) pic.pulse(uint8_t(irq));
  EXPECT_EQ(pic.deliverable(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pic8259Priority,
    ::testing::Values(PriorityCase{"none", 0x00, 0x00, -1}, PriorityCase{"three_before_four", 0x18, 0x00, 3},
                      PriorityCase{"timer_first", 0x19, 0x00, 0},
                      PriorityCase{"same_in_service_blocks", 0x10, 0x10, -1},
                      PriorityCase{"higher_in_service_blocks", 0x10, 0x08, -1},
                      PriorityCase{"lower_in_service_lets_higher_in", 0x08, 0x10, 3}),
    [](const auto &info) { return std::string(info.param.name); });

// With IRQ 1 and 4 in service the register holds 0x12. The first EOI clears bit 1, the lower
// number and so the higher priority, leaving 0x10, and the second clears that.
TEST(Pic8259, NonSpecificEoiEndsTheHighestInService) {
  Pic8259 pic;
  pic.write(0x21, 0x00);
  pic.pulse(4);
  pic.acknowledge(4);
  pic.pulse(1);
  pic.acknowledge(1);  // nested above IRQ 4
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.in_service(), 0x10);
  pic.write(0x20, 0x20);
  EXPECT_EQ(pic.in_service(), 0x00);
  pic.write(0x20, 0x20);  // nothing in service: counted, harmless
  EXPECT_EQ(pic.eoi_count(), 3u);
}

// After IRQ 3 is acknowledged only IRQ 5 is still requested, so the request register reads 0x20
// and the in-service register 0x08. 0x63 is the specific EOI command 0x60 plus the IRQ number 3;
// the last read still shows the in-service register, as the selection holds.
TEST(Pic8259, SpecificEoiAndRegisterReads) {
  Pic8259 pic;
  pic.write(0x21, 0x00);
  pic.pulse(3);
  pic.pulse(5);
  pic.acknowledge(3);
  EXPECT_EQ(pic.read(0x20), 0x20) << "IRR is read by default";
  pic.write(0x20, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(pic.read(0x20), 0x08);
  pic.write(0x20, 0x63);  // specific EOI for IRQ 3
  EXPECT_EQ(pic.read(0x20), 0x00);
}

}  // namespace
