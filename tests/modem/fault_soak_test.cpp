// Downloads over a line with random faults, drawn from a fixed seed: lost,
// added and altered bytes and silences, in both directions. Whatever the
// line does, a run that reports success must have the modem's own verdict
// on a correct flash behind it, and every run must end.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "protocol/modem_constants.h"
#include "random/prng.h"
#include "run/status.h"
#include "tests/support/captured_output.h"
#include "tests/support/faulty_line.h"

namespace {

using fwx_test::FaultKind;
using fwx_test::LineFault;
using fwx_test::Toward;

// Bytes that mean something to the downloader when they come from the modem.
const uint8_t kTellingBytes[] = {0,  ModemDownloadOk, ModemErasingFlash, ModemEraseComplete, ModemBadCrc, XON,
                                 XOFF, 1,             3,                 7,                  14,          AnswerSet[0]};

// Half the runs have their faults anywhere; the other half at the end of
// the image and on the verdict, where a stray byte can pass for a verdict.
std::vector<LineFault> draw_faults(Prng &prng, uint64_t to_modem, uint64_t to_pc) {
  const bool at_the_end = prng.below(2) != 0;
  std::vector<LineFault> faults(prng.between(1, 3));
  for (LineFault &f : faults) {
    f.kind = FaultKind(prng.below(5));
    f.toward = f.kind == FaultKind::Stray || prng.below(2) ? Toward::Pc : Toward::Modem;
    if (!f.on_pc_bytes()) {
      f.position = at_the_end ? to_pc - 1 : prng.below(uint32_t(to_pc + 4));
    } else {
      f.position = at_the_end ? to_modem - 1 - prng.below(16) : prng.below(uint32_t(to_modem));
    }
    f.value = prng.below(4) != 0 ? kTellingBytes[prng.below(sizeof kTellingBytes)] : uint8_t(prng.below(256));
  }
  return faults;
}

std::string describe(const std::vector<LineFault> &faults, uint32_t rate) {
  const char *kinds[] = {"insert", "drop", "corrupt", "silence", "stray"};
  std::string text = std::to_string(rate) + " bit/s:";
  for (const LineFault &f : faults)
    text += std::string(" ") + kinds[int(f.kind)] + (f.toward == Toward::Pc ? " to pc @" : " to modem @") +
            std::to_string(f.position) + " value " + std::to_string(f.value) + ";";
  return text;
}

TEST(FaultSoak, NoSuccessWithoutTheModemsVerdictAndEveryRunEnds) {
  const fwx_test::FaultedDownload clean = fwx_test::faulted_download({}, {});
  ASSERT_EQ(clean.status, DOWNLOAD_OK);
  ASSERT_TRUE(clean.verified);

  const uint32_t kRates[] = {19200, 57600, 115200};
  Prng prng(20261224);
  std::map<int, int> outcomes;
  const int kRuns = 300;
  for (int run = 0; run < kRuns; ++run) {
    const uint32_t rate = kRates[prng.below(3)];
    const std::vector<LineFault> faults = draw_faults(prng, clean.sent_to_modem, clean.sent_to_pc);
    fwx_test::CapturedOutput captured_stdout;  // the run's progress lines
    const fwx_test::FaultedDownload r = fwx_test::faulted_download({}, faults, rate);
    captured_stdout.text();
    ++outcomes[r.status];
    EXPECT_TRUE(r.status != DOWNLOAD_OK || r.verified) << "run " << run << ", " << describe(faults, rate);
    EXPECT_LT(r.took, fwx_test::kLongestDownload) << "run " << run << ", " << describe(faults, rate);
  }
  // The line must have let some runs through and stopped others.
  EXPECT_GT(outcomes[DOWNLOAD_OK], 0);
  EXPECT_LT(outcomes[DOWNLOAD_OK], kRuns);
  for (const auto &[status, count] : outcomes) std::printf("status %d: %d runs\n", status, count);
}

}  // namespace
