// A freshly booted emulated PC in virtual time, the core on it at its
// program-start state, with a scripted peer on the line.
#ifndef FWX_TESTS_SERIAL_FIXTURE_H
#define FWX_TESTS_SERIAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "tests/support/far_address.h"
#include "tests/support/scripted_peer.h"

namespace fwx_test {

constexpr uint32_t kRateAtDivisor2 = 57600;

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override { boot({{0x2F8, 3}}); }
  void TearDown() override { machine_->attach_line(nullptr); }

  void boot(std::vector<pc::UartPlacement> uarts) {
    machine_ = &pc::Machine::boot(pc::ClockMode::Virtual, std::move(uarts));
    machine_->attach_line(&peer_);
    interrupts_enable();
  }

  // Wait passes until `done` holds or `limit` of emulated time has passed.
  template <class Done>
  bool run_until(Done done, line::Picos limit = line::kPicosPerSecond) {
    line::Picos deadline = machine_->now() + limit;
    while (!done()) {
      if (machine_->now() > deadline) return false;
      wait_pass();
    }
    return true;
  }

  // Lets the line run long enough for `bytes` byte times at 57600 bit/s.
  void run_bytes(int bytes) { machine_->run_for(bytes * line::byte_time(kRateAtDivisor2)); }

  pc::Machine &machine() { return *machine_; }
  pc::ScriptedPeer peer_;

 private:
  pc::Machine *machine_ = nullptr;
};

}  // namespace fwx_test

#endif
