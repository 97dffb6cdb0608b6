// fwx-modem --background from a shell script: it returns once the line can
// be opened, and the modem it leaves behind ends by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

struct Case {
  const char *name;
  // A script; M is fwx-modem, L a link path in a fresh directory.
  const char *script;
  int exit_code;
  const char *said;  // on standard error, or on standard output when it is the flash line
};

const Case kCases[] = {
    // A peer that set the rate and left without a byte, as fwx does when the
    // question is answered N.
    {"PeerThatLeft", "$M --pty $L --background && test -L $L && stty -F $L 9600", 0,
     "flash does not hold the carried modem code"},
    {"NobodyOnThePty", "$M --pty $L --background && test -L $L", 0, "nobody used the line within 30 s"},
    {"NobodyOnTcp", "$M --listen 127.0.0.1:0 --background", 0, "nobody used the line within 30 s"},
    // The child's reason and code come back when it cannot make the line.
    {"NoLine", "$M --pty $L/missing/line --background", 2, "fwx-modem: cannot create"},
};

class ModemBackground : public testing::TestWithParam<Case> {};

TEST_P(ModemBackground, EndsByItselfAndSaysWhy) {
  const Case &c = GetParam();
  const std::string work = fwx_test::scratch_directory();
  const std::string link = work + "/line";
  fwx_test::ProgramOptions options;
  options.environment = {{"M", FWX_MODEM_PROGRAM}, {"L", link}};
  // Output is read until the modem in the background has closed it too.
  options.timeout_seconds = 50;
  const auto run = fwx_test::run_program("/bin/sh", {"-c", c.script}, options);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.output << run.errors;
  EXPECT_NE((run.output + run.errors).find(c.said), std::string::npos) << run.output << run.errors;
  if (std::string(c.said).find("nobody") == std::string::npos) {
    EXPECT_EQ(run.errors.find("nobody"), std::string::npos) << run.errors;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  std::filesystem::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ModemBackground, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace
