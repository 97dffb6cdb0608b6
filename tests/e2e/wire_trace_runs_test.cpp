// FWX_TRACE on whole runs of fwx against the simulated modem: the trace
// shows the handshake as it went over the wire, and leaves the run as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "images/firmware_package.h"
#include "protocol/modem_constants.h"
#include "tests/support/run_program.h"
#include "tests/support/trace_file.h"

namespace {

fwx_test::ProgramRun run_fwx(const std::map<std::string, std::string> &environment) {
  return fwx_test::run_program(FWX_PROGRAM, {"/q", "/b=115200"}, fwx_test::virtual_fwx_options(environment));
}

TEST(WireTraceRuns, TheSimulatedModemsHandshakeAndEveryByteAreTraced) {
  const std::string directory = fwx_test::scratch_directory();
  const std::string path = directory + "/wire.trace";
  const auto traced = run_fwx({{"FWX_TRACE", path}});
  const auto untraced = run_fwx({});
  EXPECT_EQ(traced.output, untraced.output);
  EXPECT_EQ(traced.exit_code, 0) << traced.errors;
  EXPECT_EQ(traced.errors, "");

  const fwx_test::Trace trace = fwx_test::read_trace(path);
  std::filesystem::remove_all(directory);
  ASSERT_EQ(trace.heading.size(), 2u);
  const std::string program =
      *FirmwarePackageName ? std::string("fwx (firmware package ") + FirmwarePackageName + ")" : "fwx";
  EXPECT_EQ(trace.heading[0], "# " + program + " trace of line sim; times: emulated seconds (virtual clock)");
  EXPECT_TRUE(trace.unreadable.empty()) << trace.unreadable.front();

  // Both phases' handshakes: the attention, the probe at 19200 and its echo
  // at 9600, the identification, each command with its guard.
  const std::string attention(std::begin(AttentionSequence), std::end(AttentionSequence));
  EXPECT_TRUE(trace.burst('>', 115200, attention));
  EXPECT_TRUE(trace.burst('>', 19200, "Q"));
  EXPECT_TRUE(trace.burst('<', 9600, "Q"));
  EXPECT_TRUE(trace.burst('>', 115200, std::string{char(LoaderCommand), char(LoaderGuard[0]), char(LoaderGuard[1])}));
  EXPECT_TRUE(
      trace.burst('>', 115200, std::string{char(ModemCodeCommand), char(ModemCodeGuard[0]), char(ModemCodeGuard[1])}));
  const std::string to_modem = trace.bytes('>');
  EXPECT_EQ(to_modem.substr(0, 10), attention);

  const std::vector<std::string> events = trace.events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "open sim");
  const auto seen = [&](const std::string &event) {
    return std::count(events.begin(), events.end(), event);
  };
  EXPECT_EQ(seen("DTR on, RTS on"), 1);
  EXPECT_EQ(seen("rate 19200"), 2);  // one probe a phase
  EXPECT_EQ(seen("rate 9600"), 2);
  EXPECT_EQ(seen("rate 115200"), 3);  // the port opened, then back after each probe
  EXPECT_EQ(events.back(), "close: " + std::to_string(to_modem.size()) + " bytes to the modem, " +
                               std::to_string(trace.bytes('<').size()) + " from the modem");
  // The times run on.
  for (size_t i = 1; i < trace.lines.size(); ++i)
    EXPECT_LE(trace.lines[i - 1].seconds, trace.lines[i].seconds) << trace.lines[i].text;
}

TEST(WireTraceRuns, ATraceThatCannotBeCreatedStopsTheRunBeforeItStarts) {
  const std::string path = fwx_test::scratch_directory() + "/no/such/wire.trace";
  const auto run = run_fwx({{"FWX_TRACE", path}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "fwx: cannot create trace " + path + ": No such file or directory\n");
}

}  // namespace
