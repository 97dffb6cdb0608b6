// A freshly booted emulated PC in virtual time, routines of the test's own to
// hook into its vector table, and process_exit as an exception.
#ifndef FWX_TESTS_PC_TEST_SUPPORT_H
#define FWX_TESTS_PC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/far_address.h"

namespace fwx_test {

// What process_exit throws here, so a test can see the code.
struct ProcessExit {
  int code;
};

// A hardware-interrupt routine that counts its runs, notes whether
// interrupts were enabled inside, and ends with an EOI unless told not to.
struct RecordingRoutine {
  int runs = 0;
  bool interrupts_were_enabled = false;
  bool send_eoi = true;
  void (*body)() = nullptr;  // runs before the EOI
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_ = &pc::Machine::boot(pc::ClockMode::Virtual); }
  pc::Machine &machine() { return *machine_; }
  // Puts a recording routine on `vector`; each vector has one record.
  RecordingRoutine &hook(uint8_t vector);
  void unmask(uint8_t irq) { port_out(0x21, port_in(0x21) & ~(1u << irq)); }

 private:
  pc::Machine *machine_ = nullptr;
};

}  // namespace fwx_test

#endif
