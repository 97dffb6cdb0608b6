// Whole runs of the program that stop before the port is opened, with the
// exit codes a batch file sees.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using fwx_test::ProgramOptions;
using fwx_test::run_program;

std::string fwx() { return FWX_PROGRAM; }

// The input holds every key the program will get. With the default empty string it meets the end
// of its input as soon as it asks for a key.
ProgramOptions virtual_clock(const std::string &input = "") {
  ProgramOptions options;
  options.environment = {{"FWX_CLOCK", "virtual"}};
  options.input = input;
  return options;
}

// Printed by the runs that get as far as the settings question. A run stopped by its arguments
// ends before it, as the whole-output comparison for /x shows.
const std::string kBanner =
    "\nKelvane Modem Software Downloader\n"
    "Copyright (C) 1997-2026 Kelvane Communications Ltd. All rights reserved.\n"
    "\nValidation sequence started...\n"
    "Validation sequence passed!\n";

TEST(Program, UnknownArgumentIsReportedTwiceAndEndsWithItsCode) {
  auto run = run_program(fwx(), {"/x", "/c=1"}, virtual_clock());
  EXPECT_EQ(run.output,
            "  ERROR(04) Unknown parameter in command line\n"
            "  ERROR(04) Unknown parameter in command line\n");
  // The exit code is the same number as in the message, ERROR(04).
  EXPECT_EQ(run.exit_code, 4);
}

TEST(Program, OptionErrorsBecomeTheExitCode) {
  // Each option has two codes, one for a bad value and one for a missing equals sign: /a=0x3F8
  // ends with 5, /a with 6.
  const std::pair<const char *, int> cases[] = {
      {"/a=0x3F8", 5}, {"/a", 6}, {"/b=300", 7}, {"/b", 8}, {"/c=5", 9}, {"/c", 10}, {"/i=6", 11}, {"/i", 12},
  };
  for (auto [argument, code] : cases) {
    auto run = run_program(fwx(), {argument}, virtual_clock());
    EXPECT_EQ(run.exit_code, code) << argument;
  }
}

TEST(Program, UsageOptionPrintsTheUsageAndOkTwice) {
  auto run = run_program(fwx(), {"/?"}, virtual_clock());
  // The usage text has no such line of its own, so the first match marks where it ends.
  size_t usage_end = run.output.find(" OK\n");
  ASSERT_NE(usage_end, std::string::npos) << run.output;
  EXPECT_EQ(run.output.rfind("Usage :\n\n", 0), 0u);
  EXPECT_EQ(run.output.substr(usage_end), " OK\n OK\n");
  EXPECT_EQ(run.exit_code, 3);
}

TEST(Program, AnswerNAbortsWithTheUsageText) {
  auto run = run_program(fwx(), {}, virtual_clock("n"));
  EXPECT_EQ(run.output.rfind(kBanner + "\n\nCurrent Settings :\n\n", 0), 0u) << run.output;
  // No N stands between the question and the line break: the echo goes to the console, not to
  // standard output.
  EXPECT_NE(run.output.find("DOWNLOAD USING THESE SETTINGS? (Y/N) : \nDownload Aborted by User\nUsage :\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Program, EndOfInputAtTheQuestionAnswersNo) {
  auto run = run_program(fwx(), {"/c=1"}, virtual_clock(""));
  EXPECT_NE(run.output.find("Download Aborted by User\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Program, OtherKeysAreIgnoredUntilYOrN) {
  // The x, the line break and the 5 must all be passed over before the N counts.
  auto run = run_program(fwx(), {"/i=5"}, virtual_clock("x\r\n5N"));
  EXPECT_NE(run.output.find("  COM Port   : CUSTOM\n  IRQ Number : 5\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(Y/N) : \nDownload Aborted by User\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Program, CreditsWaitForAKeyThenReportOkTwice) {
  auto run = run_program(fwx(), {"/klv"}, virtual_clock(" "));
  // The space is the key the credits wait for. Their text is drawn on the console, so only the two
  // status lines show up here.
  EXPECT_EQ(run.output, " OK\n OK\n");
  EXPECT_EQ(run.exit_code, 3);
}

}  // namespace
