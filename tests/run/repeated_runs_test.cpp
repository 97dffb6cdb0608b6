// One process running the whole program again and again, as a host that
// keeps the core loaded does: each run after the emulated PC's boot, which
// puts the core back at its program start.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "protocol/download_record.h"
#include "protocol/transmission.h"
#include "run/run_driver.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"
#include "tests/support/captured_output.h"
#include "tests/support/core_on_line.h"
#include "tests/support/run_program.h"

namespace {

using Wire = std::vector<std::tuple<uint8_t, uint32_t, line::Picos>>;

Wire wire_of(const std::vector<modem_test::Heard> &bytes) {
  Wire wire;
  for (const modem_test::Heard &b : bytes) wire.emplace_back(b.byte, b.rate, b.at);
  return wire;
}

struct WholeRun {
  int exit_code;
  std::string output;
  Wire to_modem;
  Wire to_pc;
  bool flash_verified;
};

// `fwx /q` on a freshly booted PC with the simulated modem of `scenario`.
WholeRun run_quietly(const std::string &scenario) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  modem::Modem modem(modem_test::scenario(scenario));
  modem_test::Tap tap(modem);
  machine.attach_line(&tap);
  const char *const arguments[] = {"/q"};
  WholeRun run{};
  {
    fwx_test::CapturedOutput output;
    run.exit_code = run_fwx(1, arguments);
    run.output = output.text();
  }
  machine.attach_line(nullptr);
  run.to_modem = wire_of(tap.sent());
  run.to_pc = wire_of(tap.heard());
  run.flash_verified = modem.flash_matches_modem_code();
  return run;
}

TEST(RepeatedRuns, TwoDownloadsPutTheSameBytesOnTheWireAtTheSameTimes) {
  const WholeRun first = run_quietly("");
  const WholeRun second = run_quietly("");

  for (const WholeRun *run : {&first, &second}) {
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_EQ(run->output, fwx_test::kQuietDownload);
    EXPECT_TRUE(run->flash_verified);
  }
  ASSERT_FALSE(first.to_modem.empty());
  EXPECT_TRUE(second.to_modem == first.to_modem) << "the PC's bytes, rates and times differ";
  EXPECT_TRUE(second.to_pc == first.to_pc) << "the modem's bytes, rates and times differ";
}

// The handshake keeps what it accepted for the rest of its run: a run that
// kept it from the run before would program a modem it must refuse.
TEST(RepeatedRuns, AnAcceptedPlatformDoesNotCarryIntoTheNextRun) {
  ASSERT_EQ(run_quietly("").exit_code, 0);

  const WholeRun refused = run_quietly("platform=11");

  EXPECT_EQ(refused.exit_code, PLATFORM_MISMATCH);
  EXPECT_FALSE(refused.flash_verified);
}

// Every shared record of the core after a whole download, then after the
// reset: back at the values the program starts with.
TEST(RepeatedRuns, ResetPutsEveryCoreRecordBackToItsProgramStart) {
  ASSERT_EQ(run_quietly("").exit_code, 0);
  ASSERT_NE(ImageStream.block_every, 0u);
  ASSERT_NE(DownloadRecord.phase, PHASE_NONE);

  reset_core();

  EXPECT_EQ(PortSettings.com_port, 2);
  EXPECT_EQ(PortSettings.irq, 3);
  EXPECT_EQ(PortSettings.base_address, 0x2F8);
  EXPECT_EQ(PortSettings.rate_hundreds, 576);
  EXPECT_EQ(PortSettings.divisor, 2);
  EXPECT_EQ(RunFlags.verbose, 1);
  EXPECT_EQ(RunFlags.skip_confirm, 0);
  EXPECT_EQ(RunFlags.honour_xon_xoff, 0);
  EXPECT_EQ(RunFlags.platform_ok, 0);
  EXPECT_EQ(RunFlags.country_ok, 0);
  EXPECT_EQ(run_status, CONTINUE);
  EXPECT_EQ(TxRing.head, 0);
  EXPECT_EQ(TxRing.tail, 0);
  EXPECT_EQ(RxRing.head, 0);
  EXPECT_EQ(RxRing.tail, 0);
  EXPECT_EQ(tx_busy, 0);
  EXPECT_EQ(xoff_received, 0);
  EXPECT_EQ(TimeoutTicks, 0);
  EXPECT_EQ(SettleTicks, 0);
  EXPECT_EQ(IdleTicks, 0);
  EXPECT_EQ(ReplyLimitTicks, 0);
  EXPECT_EQ(ImageStream.until_block, 0u);
  EXPECT_EQ(ImageStream.block_every, 0u);
  EXPECT_EQ(DownloadRecord.phase, PHASE_NONE);
  EXPECT_EQ(DownloadRecord.identification_count, 0);
  EXPECT_EQ(DownloadRecord.failure_cause, CAUSE_NONE);
}

}  // namespace
