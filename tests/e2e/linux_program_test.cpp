// What fwx on Linux adds around the core: its own options, the UART the
// command line describes wired to the line, and settings it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_data.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::ProgramRun;

ProgramRun run_fwx(const std::vector<std::string> &arguments,
                   std::map<std::string, std::string> environment = {}) {
  return fwx_test::run_program(FWX_PROGRAM, arguments,
                               fwx_test::virtual_fwx_options(environment, fwx_test::scratch_directory()));
}

TEST(LinuxOptions, HelpIsTheUsageTextThenTheSettingsAndNeverExitsZero) {
  const ProgramRun usage = run_fwx({"/?"});
  ASSERT_EQ(usage.exit_code, 3);
  const std::string usage_text = usage.output.substr(0, usage.output.find(" OK\n"));
  ASSERT_NE(usage_text.find("Usage :"), std::string::npos) << usage.output;
  for (const char *option : {"--help", "-h"}) {
    // A setting it cannot use does not stand in the way of the help.
    const ProgramRun help = run_fwx({"/c=1", option}, {{"FWX_MODEM", "no_such_key=1"}});
    EXPECT_EQ(help.exit_code, 3) << option;
    EXPECT_EQ(help.errors, "") << option;
    EXPECT_EQ(help.output.rfind(usage_text, 0), 0u) << help.output;
    const std::string settings = help.output.substr(usage_text.size());
    size_t at = 0;
    for (const char *name : {"FWX_LINE=", "FWX_CLOCK=", "FWX_MODEM=", "FWX_UART=", "FWX_TRACE="}) {
      at = settings.find(name, at);
      EXPECT_NE(at, std::string::npos) << name << " in\n" << settings;
    }
    EXPECT_EQ(settings.find(" OK\n"), std::string::npos) << settings;
  }
  const ProgramRun version = run_fwx({"--version"});
  EXPECT_EQ(version.exit_code, 3);
  const std::string package = *FirmwarePackageName ? std::string("firmware package: ") + FirmwarePackageName + "\n" : "";
  EXPECT_EQ(version.output, "fwx " FWX_VERSION "\n" + package);
}

TEST(DescribedUart, TheCommandLinesUartIsTheOneOnTheLine) {
  struct Row {
    std::vector<std::string> arguments;
    const char *uart;  // FWX_UART, or null
    int exit_code;
  };
  const Row rows[] = {
      {{"/q"}, nullptr, 0},
      {{"/q", "/c=3", "/i=2"}, nullptr, 0},    // the usage text's own example
      {{"/q", "/a=2A0", "/i=5"}, nullptr, 0},  // a custom port
      {{"/q", "/A=3f8"}, nullptr, 0},          // COM1's address on the default IRQ 3
      {{"/q", "/c=3", "/i=2"}, "0x3E8,4", 15}, // wired wrongly on purpose
      {{"/q", "/c=1"}, "0x3F8,4", 0},
      {{"/q", "/a=0", "/i=5"}, nullptr, 15},   // no UART can sit at 0
  };
  for (const Row &row : rows) {
    std::map<std::string, std::string> environment;
    if (row.uart) environment["FWX_UART"] = row.uart;
    const ProgramRun run = run_fwx(row.arguments, environment);
    std::string arguments;
    for (const std::string &argument : row.arguments) arguments += argument + " ";
    EXPECT_EQ(run.exit_code, row.exit_code) << arguments << (row.uart ? row.uart : "") << "\n"
                                            << run.output << run.errors;
  }
}

TEST(LinuxSettings, VirtualClockOnARealLineIsRefusedBeforeAnythingRuns) {
  const ProgramRun run = run_fwx({"/q"}, {{"FWX_LINE", "tcp:127.0.0.1:9"}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("fwx: FWX_CLOCK=virtual"), std::string::npos) << run.errors;
}

}  // namespace
