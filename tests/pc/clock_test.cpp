// The two clocks: virtual time jumps from event to event, real time follows
// the wall clock and gives its spare time to the idle hook.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/pc/pc_test_support.h"
#include "tests/support/scripted_peer.h"

namespace fwx_test {
namespace {

// 65536 / 1193182 s, to the picosecond.
constexpr line::Picos kFirstTick = 54'925'401'154;

TEST(VirtualClock, WaitPassJumpsToTheNextEvent) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  wait_pass();
  EXPECT_EQ(machine.now(), kFirstTick);
  EXPECT_EQ(machine.timer_ticks(), 1u);

  pc::ScriptedPeer peer;
  machine.attach_line(&peer);
  peer.send({0x41}, 9600, machine.now());
  wait_pass();
  EXPECT_EQ(machine.now(), kFirstTick + line::byte_time(9600)) << "its stop bit ends before the next tick";
  machine.attach_line(nullptr);
}

TEST(VirtualClock, RunForEndsExactlyAfterTheDuration) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  machine.run_for(kFirstTick / 2);
  EXPECT_EQ(machine.now(), kFirstTick / 2);
  EXPECT_EQ(machine.timer_ticks(), 0u);
}

TEST(RealClock, WaitPassSleepsABatchWindowPastTheNextEvent) {
  for (line::Picos batch : {pc::kRealClockBatch, line::Picos(0)}) {
    pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Real);
    machine.set_real_clock_batch(batch);
    std::vector<line::Picos> waits;
    machine.set_idle_hook([&](line::Picos max_wait) { waits.push_back(max_wait); });
    wait_pass();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_GT(waits[0], batch);
    EXPECT_LE(waits[0], kFirstTick + batch);
    machine.set_idle_hook(nullptr);
  }
}

// Behind the wall clock, each pass takes the events of one instant, so the
// program runs between them as on the virtual clock; input that comes then
// enters before the events still due.
TEST(RealClock, BehindTheWallClockPassesCatchUpEventByEvent) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Real);
  pc::ScriptedPeer peer;
  machine.attach_line(&peer);
  peer.send({0x41, 0x42, 0x43}, 9600, 0);
  std::this_thread::sleep_for(std::chrono::nanoseconds(4 * line::byte_time(9600) / 1000));
  EXPECT_EQ(machine.input_time(), line::byte_time(9600) - 1);
  for (line::Picos k = 1; k <= 3; ++k) {
    wait_pass();
    EXPECT_EQ(machine.now(), k * line::byte_time(9600));
  }
  wait_pass();
  EXPECT_GE(machine.now(), 4 * line::byte_time(9600)) << "then on to the wall clock";
  machine.attach_line(nullptr);
}

// An idle hook that oversleeps makes the machine late: the lag beyond the
// batch window is kept, and told once the machine has caught up.
TEST(RealClock, LatenessIsKeptAndToldOnceCaughtUp) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Real);
  const auto oversleep = std::chrono::milliseconds(20);
  machine.set_idle_hook([&](line::Picos max_wait) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(max_wait / 1000) + oversleep);
  });
  std::vector<line::Picos> told;
  machine.on_lateness([&](line::Picos lag, line::Picos at) {
    EXPECT_LE(at, machine.now());
    told.push_back(lag);
  });
  const line::Picos overslept = std::chrono::nanoseconds(oversleep).count() * line::Picos(1000);
  EXPECT_EQ(machine.largest_lag(), 0u);
  machine.run_for(3 * kFirstTick);
  EXPECT_GE(machine.largest_lag(), overslept);
  ASSERT_FALSE(told.empty());
  for (line::Picos lag : told) {
    EXPECT_GE(lag, overslept);
    EXPECT_LE(lag, machine.largest_lag());
  }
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
