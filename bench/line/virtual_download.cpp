/*
 * Runs one faulted_download with no extra faults, times it on the steady clock and hands back its
 * outcome. Standard output is redirected for the whole call, and a given trace is wrapped around
 * the line and closed at the run's own end time.
 */
#include "bench/line/virtual_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "line/host/traced_peer.h"
#include "tests/support/faulty_line.h"

namespace bench {

namespace {

// The program's own lines go nowhere while the figures are being made.
class SilentStdout {
 public:
  SilentStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~SilentStdout() {
    // Flushed while stdout still points at /dev/null, or buffered lines would come out after the
    // restore.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

}  // namespace

DownloadResult virtual_download(const modem::Scenario &scenario, uint32_t bit_rate,
                                host::LineTrace *trace) {
  SilentStdout silent;
  const auto start = std::chrono::steady_clock::now();
  // Declared out here because the wrapper returns a reference into it, which must last through the
  // whole download.
  std::optional<host::TracedPeer> traced;
  fwx_test::LineWrapper wrap;
  if (trace) wrap = [&](line::Peer &line) -> line::Peer & { return traced.emplace(line, *trace); };
  const fwx_test::FaultedDownload run = fwx_test::faulted_download(scenario, {}, bit_rate, wrap);
  if (trace) trace->close(run.took);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {run.status, run.flash_matches, run.verified, run.code, wall.count()};
}

}  // namespace bench
