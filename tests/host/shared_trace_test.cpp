// One trace file for two programs at once: the second says so and stops
// before anything runs, and the first one's trace is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/line_programs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"

namespace {

TEST(SharedTrace, ASecondProgramGivenTheSameTraceStops) {
  const std::string directory = fwx_test::scratch_directory();
  const std::string path = directory + "/wire.trace";
  fwx_test::ModemProgram first({"--listen", "127.0.0.1:0", "--trace", path});
  ASSERT_NE(first.first_line().find("listening on"), std::string::npos) << first.first_line();
  const std::string before = fwx_test::file_text(path);

  const auto fwx = fwx_test::run_program(FWX_PROGRAM, {"/q"}, fwx_test::virtual_fwx_options({{"FWX_TRACE", path}}));
  EXPECT_EQ(fwx.exit_code, 2);
  EXPECT_EQ(fwx.output, "");
  EXPECT_EQ(fwx.errors, "fwx: trace " + path + " is in use by another program\n");

  const auto modem = fwx_test::run_program(FWX_MODEM_PROGRAM, {"--listen", "127.0.0.1:0", "--trace", path});
  EXPECT_EQ(modem.exit_code, 2);
  EXPECT_EQ(modem.errors, "fwx-modem: trace " + path + " is in use by another program\n");
  EXPECT_EQ(fwx_test::file_text(path), before);
}

}  // namespace
