// FWX_TRACE on whole runs of fwx against the simulated modem: the trace
// shows the handshake as it went over the wire, and leaves the run as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "images/image_data.h"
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

// Before, fwx waited for ever in the open of a FIFO nobody read.
TEST(WireTraceRuns, AFifoWithNoReaderStopsTheRunAtOnce) {
  const std::string path = fwx_test::scratch_directory() + "/wire.trace";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  fwx_test::ProgramOptions options = fwx_test::virtual_fwx_options({{"FWX_TRACE", path}});
  options.timeout_seconds = 10;
  const auto run = fwx_test::run_program(FWX_PROGRAM, {"/q", "/b=115200"}, options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "fwx: cannot create trace " + path + ": a FIFO with no reader\n");
}

// Before, a trace that could not be written went unnoticed. Its name is
// told with what a terminal would act on escaped.
TEST(WireTraceRuns, ATraceThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
  const auto run = run_fwx({{"FWX_TRACE", "/dev/full"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, fwx_test::kQuietDownload);
  EXPECT_EQ(run.errors, "fwx: trace /dev/full: No space left on device; tracing stopped\n");

  const std::string directory = fwx_test::scratch_directory();
  std::filesystem::create_symlink("/dev/full", directory + "/full\x1b[2J");
  const auto escaped = run_fwx({{"FWX_TRACE", directory + "/full\x1b[2J"}});
  EXPECT_EQ(escaped.errors, "fwx: trace " + directory + "/full\\x1B[2J: No space left on device; tracing stopped\n");
  std::filesystem::remove_all(directory);
}

// Before, the trace was left empty.
TEST(WireTraceRuns, ALineThatCannotBeOpenedIsInTheTrace) {
  const std::string directory = fwx_test::scratch_directory();
  const std::string path = directory + "/wire.trace", line = directory + "/no-such-line";
  fwx_test::ProgramOptions options;
  options.environment = {{"FWX_TRACE", path}, {"FWX_LINE", line}};
  const auto run = fwx_test::run_program(FWX_PROGRAM, {"/q"}, options);
  EXPECT_EQ(run.exit_code, 2);
  const std::string reason = "cannot open line " + line + ": No such file or directory";
  EXPECT_EQ(run.errors, "fwx: " + reason + "\n");
  const fwx_test::Trace trace = fwx_test::read_trace(path);
  EXPECT_EQ(trace.heading.size(), 2u);
  EXPECT_TRUE(trace.unreadable.empty());
  EXPECT_EQ(trace.events(),
            (std::vector<std::string>{reason, "close: 0 bytes to the modem, 0 from the modem"}));
}

}  // namespace
