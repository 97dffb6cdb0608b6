// What the wire trace costs: whole virtual downloads at 115200 bit/s with and
// without FWX_TRACE's trace, the extra time per byte traced, and that time
// as a share of a byte on the line (a traced real line must keep up).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/line/virtual_download.h"
#include "modem/scenario.h"
#include "tests/support/trace_file.h"

namespace {

constexpr uint32_t kRate = 115200;
constexpr int kRuns = 21;

// Takes its own copy to sort, so the caller's order stays. With 21 values it returns index 10, the
// true middle; an even count would give the upper of the two middle ones.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const modem::ScenarioParse healthy = modem::parse_scenario("");
  const std::string path =
      (std::filesystem::temp_directory_path() / ("fwx-trace-cost-" + std::to_string(getpid())))
          .string();
  std::vector<double> untraced, traced;
  // Untraced and traced runs alternate, so a slow spell of the host falls on both series alike.
  for (int i = 0; i < kRuns; ++i) {
    untraced.push_back(bench::virtual_download(healthy.scenario, kRate).wall_seconds);
    std::string error;
    // Each round opens the same path again and create() empties it, so what is read after the loop
    // is the last download's trace alone.
    auto trace = host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error);
    if (!trace) {
      std::printf("cannot create %s: %s\n", path.c_str(), error.c_str());
      return 2;
    }
    const bench::DownloadResult r = bench::virtual_download(healthy.scenario, kRate, trace.get());
    if (r.status != 20 || !r.flash_matches) {
      std::printf("traced download failed: status %d\n", int(r.status));
      return 1;
    }
    traced.push_back(r.wall_seconds);
  }
  const fwx_test::Trace trace = fwx_test::read_trace(path);
  // Both directions of one download, to match the medians, which are also times of one download.
  const size_t bytes = trace.bytes('>').size() + trace.bytes('<').size();
  const auto file_size = std::filesystem::file_size(path);
  std::filesystem::remove(path);

  const double plain = median(untraced), with_trace = median(traced);
  // Seconds per download become nanoseconds per byte: 0.002 s more over 20000 bytes would be 100
  // ns.
  const double extra_ns = (with_trace - plain) / double(bytes) * 1e9;
  // byte_time is in picoseconds, hence the division by 1000.
  const double byte_ns = double(line::byte_time(kRate)) / 1000.0;
  std::printf("whole virtual download at %u bit/s, median of %d: untraced %.4f s, traced %.4f s, "
              "ratio %.2f\n",
              kRate, kRuns, plain, with_trace, with_trace / plain);
  std::printf("traced: %zu bytes in %zu lines, %ju bytes of file; %.0f ns more per byte, "
              "%.3f%% of a byte time on the line\n",
              bytes, trace.lines.size(), uintmax_t(file_size), extra_ns, 100 * extra_ns / byte_ns);
  return 0;
}
