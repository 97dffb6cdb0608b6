// The two clocks: virtual time jumps from event to event, real time follows
// the wall clock and gives its spare time to the idle hook.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/pc/scripted_peer.h"
#include "tests/pc/pc_test_support.h"

namespace fwx_test {
namespace {

// 65536 / 1193182 s, to the picosecond.
constexpr pc::Picos kFirstTick = 54'925'401'154;

TEST(VirtualClock, WaitPassJumpsToTheNextEvent) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  wait_pass();
  EXPECT_EQ(machine.now(), kFirstTick);
  EXPECT_EQ(machine.timer_ticks(), 1u);

  pc::ScriptedPeer peer;
  machine.attach_line(&peer);
  peer.send({0x41}, 9600, machine.now());
  wait_pass();
  EXPECT_EQ(machine.now(), kFirstTick + pc::byte_time(9600)) << "its stop bit ends before the next tick";
  machine.attach_line(nullptr);
}

TEST(VirtualClock, RunForEndsExactlyAfterTheDuration) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  machine.run_for(kFirstTick / 2);
  EXPECT_EQ(machine.now(), kFirstTick / 2);
  EXPECT_EQ(machine.timer_ticks(), 0u);
}

TEST(RealClock, WaitPassGivesTheTimeToTheNextEventToTheIdleHook) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Real);
  std::vector<pc::Picos> waits;
  machine.set_idle_hook([&](pc::Picos max_wait) { waits.push_back(max_wait); });
  wait_pass();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GT(waits[0], 0u);
  EXPECT_LE(waits[0], kFirstTick);
  machine.set_idle_hook(nullptr);
}

TEST(RealClock, FollowsTheWallClock) {
  // Taken before the boot, which starts the machine's clock: a lower bound only.
  auto start = std::chrono::steady_clock::now();
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Real);
  machine.run_for(3 * kFirstTick);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::nanoseconds(3 * kFirstTick / 1000));
  EXPECT_GE(machine.timer_ticks(), 2u);
}

}  // namespace
}  // namespace fwx_test
