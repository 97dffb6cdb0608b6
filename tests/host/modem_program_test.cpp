// fwx-modem's command line, the pty link it leaves behind on no signal, and
// its place in the scheduler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/host/line_programs.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::ModemProgram;

TEST(ModemProgramUsage, MistakesAreExplainedWithExitCodeTwo) {
  // In order: no line at all, an option without its value, an address without a port, two lines at
  // once, an unknown option, a refused rate, a bad scenario and a trace that cannot be created.
  const std::vector<std::string> cases[] = {
      {},
      {"--pty"},
      {"--listen", "nowhere"},
      {"--pty", "a", "--listen", "127.0.0.1:0"},
      {"--frobnicate", "1"},
      {"--device", "/dev/null", "--rate", "300"},
      {"--listen", "127.0.0.1:0", "--scenario", "bogus=1"},
      {"--listen", "127.0.0.1:0", "--trace", fwx_test::scratch_directory() + "/no/such/trace"},
  };
  for (const auto &arguments : cases) {
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, arguments);
    EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(arguments);
    EXPECT_NE(run.errors.find("fwx-modem: "), std::string::npos) << run.errors;
  }
}

TEST(ModemProgramUsage, HelpIsTheUsageOnStandardOutputAndNeverExitsZero) {
  for (const char *option : {"--help", "-h"}) {
    const auto run = fwx_test::run_program(FWX_MODEM_PROGRAM, {option});
    EXPECT_EQ(run.exit_code, 3) << option;
    // rfind() from position 0 can match only at the start, so the usage must come before any other
    // output.
    EXPECT_EQ(run.output.rfind("usage: fwx-modem", 0), 0u) << run.output;
    EXPECT_EQ(run.errors, "");
  }
}

// As fwx --version gives its own, and the same version.
TEST(ModemProgramUsage, VersionIsFwxsOwn) {
  const auto modem = fwx_test::run_program(FWX_MODEM_PROGRAM, {"--version"});
  const auto fwx = fwx_test::run_program(FWX_PROGRAM, {"--version"});
  EXPECT_EQ(modem.exit_code, 3);
  EXPECT_EQ(modem.errors, "");
  // The assertion guards the substr below, which cuts exactly these four characters and leaves the
  // version with its newline.
  ASSERT_TRUE(fwx.output.starts_with("fwx ")) << fwx.output;
  EXPECT_EQ(modem.output, "fwx-modem " + fwx.output.substr(4));
}

TEST(ModemProgramPtyLink, TheLinkGoesWithTheProgramOnEverySignal) {
  const std::string scratch = fwx_test::scratch_directory();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string link = scratch + "/line" + std::to_string(signal_number);
    ModemProgram modem({"--pty=" + link});
    // The first line naming the link also shows that the program is ready; a signal sent earlier
    // could arrive before the link exists.
    ASSERT_NE(modem.first_line().find(link), std::string::npos) << modem.first_line();
    struct stat seen {};
    ASSERT_EQ(lstat(link.c_str(), &seen), 0) << link;
    ASSERT_EQ(kill(modem.pid(), signal_number), 0);
    const auto [rest, exit_code] = modem.finish(5000);
    // finish() gives -1 for a program ended by a signal, so cleaning up must not turn the signal
    // into an ordinary exit code.
    EXPECT_EQ(exit_code, -1) << "signal " << signal_number << ": " << rest;
    // lstat() looks at the link itself. stat() would follow it and also fail on a link left behind
    // whose pty is gone.
    EXPECT_NE(lstat(link.c_str(), &seen), 0) << "signal " << signal_number;
  }
}

// It stands in for hardware that never stalls: ahead of ordinary processes
// where it may be, as it started where it may not.
TEST(ModemProgramPriority, RunsAheadOfOthersWhereAllowed) {
  const std::string scratch = fwx_test::scratch_directory();
  ModemProgram modem({"--pty=" + scratch + "/line"});
  ASSERT_NE(modem.first_line().find(scratch), std::string::npos) << modem.first_line();
  // -1 is a valid niceness as well as the error result, so only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  const int niceness = getpriority(PRIO_PROCESS, id_t(modem.pid()));
  ASSERT_EQ(errno, 0);
  // Root may raise priority, so -10 is expected there. Otherwise the child keeps the niceness it
  // inherited from this test process.
  EXPECT_EQ(niceness, geteuid() == 0 ? -10 : getpriority(PRIO_PROCESS, 0));
}

}  // namespace
