// fwx stopped now and then during a whole download over a pty to fwx-modem
// (SIGSTOP and SIGCONT, as a loaded host or a job control stop does): once
// it runs again its emulated PC catches up on its own clock, but the line
// goes on at its rate, so the modem's XOFF still stops it in time and the
// modem verifies its flash. The stops begin past the second handshake's
// rate probe, which gives the PC a tick to switch its rate before the echo
// comes: a PC stopped longer there misses the echo, as a real one would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/host/line_programs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/run_program.h"

namespace {

using namespace std::chrono_literals;

constexpr int kStops = 12;
constexpr auto kBetweenStops = 1500ms;
// From the modem's loader verdict: past the modem's reset, 23 ticks, and
// the probe after it.
constexpr auto kFirstStop = 2s;

// Signals through a process descriptor reach no other process once fwx is
// gone (Debian 12's C library declares these calls without C linkage).
int process_descriptor(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }
bool send_signal(int process, int signal) {
  return syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) == 0;
}

class StoppedFwx : public testing::TestWithParam<int> {};

TEST_P(StoppedFwx, SlowsTheLineAndTheModemStillVerifies) {
  const auto stop = std::chrono::milliseconds(GetParam());
  const std::string scratch = fwx_test::scratch_directory();
  const std::string link = scratch + "/modem";
  fwx_test::ModemProgram modem({"--pty", link});
  ASSERT_NE(modem.first_line().find(link), std::string::npos) << modem.first_line();

  std::atomic<int> fwx{-1};
  std::atomic<bool> ended{false};
  std::atomic<int> stops_made{0};
  std::thread stopper([&] {
    if (!modem.wait_for(fwx_test::loader_received(), 60000)) return;
    std::this_thread::sleep_for(kFirstStop);
    for (int k = 0; k < kStops && !ended; ++k) {
      if (!send_signal(fwx, SIGSTOP)) break;
      std::this_thread::sleep_for(stop);
      send_signal(fwx, SIGCONT);
      ++stops_made;
      std::this_thread::sleep_for(kBetweenStops);
    }
  });
  fwx_test::ProgramOptions options;
  options.environment["FWX_REPORT"] = scratch + "/report";
  options.started = [&](pid_t pid) { fwx = process_descriptor(pid); };
  const auto run = fwx_test::fwx_on(link, fwx_test::kQuietFast, 180, options);
  ended = true;
  stopper.join();
  if (fwx >= 0) close(fwx);

  fwx_test::expect_verified_download(run, modem.finish());
  EXPECT_EQ(stops_made, kStops) << "the download ended before the last stop";
  // The stops showed as lateness of the emulated PC.
  const auto report = fwx_test::JsonReader(fwx_test::file_text(scratch + "/report")).read();
  ASSERT_TRUE(report) << fwx_test::file_text(scratch + "/report");
  EXPECT_GE(std::stod(report->at("largest_lag")), 0.9 * std::chrono::duration<double>(stop).count());
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedFwx, testing::Values(50, 200),
                         [](const auto &info) { return std::to_string(info.param) + "ms"; });

}  // namespace
