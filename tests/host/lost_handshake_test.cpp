// A line lost at any point of the handshake ends the run with the code a
// modem that falls silent at that point gives.
#include <gtest/gtest.h>

#include <string>

#include "modem/scenario.h"
#include "tests/host/line_programs.h"
#include "tests/host/modem_bytes_cut.h"
#include "tests/support/captured_output.h"
#include "tests/support/faulty_line.h"

namespace {

using fwx_test::FaultKind;
using fwx_test::Toward;

constexpr uint32_t kRate = 115200;

// The modem, in virtual time, loses everything it sends from its byte
// `cut_after` on, for longer than any wait of the handshake.
int16_t silent_modem_after(size_t cut_after) {
  const fwx_test::LineFault silence{Toward::Pc, FaultKind::Silence, cut_after, 255};
  fwx_test::CapturedOutput captured_stdout;  // the core's own "Looking for modem..."
  const int16_t status = fwx_test::faulted_download(modem::Scenario{}, {silence}, kRate).status;
  captured_stdout.text();
  return status;
}

TEST(LostHandshake, EndsAsAModemSilentAtTheSamePoint) {
  struct Case {
    size_t cut_after;  // bytes from the modem: answer, echo, 4 identification, 2 status
    int exit_code;
  };
  const Case cases[] = {
      {0, 15}, {1, 15}, {2, 15}, {3, 15}, {4, 15},
      {5, 13},  // all but the fourth identification byte: accepted, then no status
      {6, 13},
      {7, 13},  // between the two status bytes
  };
  for (const Case &c : cases) {
    const std::string name = "cut after " + std::to_string(c.cut_after) + " modem bytes";
    EXPECT_EQ(silent_modem_after(c.cut_after), c.exit_code) << name;

    fwx_test::ModemProgram modem({"--listen", "127.0.0.1:0"});
    fwx_test::ProgramRun run;
    size_t passed = 0;
    {
      fwx_test::ModemBytesCut cut(std::stoi(fwx_test::listening_port(modem.first_line())), c.cut_after);
      run = fwx_test::fwx_on(cut.line(), {"/q", "/b=" + std::to_string(kRate)});
      passed = cut.passed();
    }
    EXPECT_EQ(passed, c.cut_after) << name;
    EXPECT_EQ(run.exit_code, c.exit_code) << name << "\n" << run.output << run.errors;
    EXPECT_NE(run.errors.find(" lost: "), std::string::npos) << name << "\n" << run.errors;
  }
}

}  // namespace
