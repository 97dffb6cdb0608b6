// Line efficiency of the modem-code phase, with the modem never holding the
// flow and with its own flow control, and the wall time of a whole download
// in virtual time.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/line/virtual_download.h"
#include "modem/scenario.h"

int main() {
  std::printf("modem-code phase\n");
  std::printf("%8s %8s %10s %12s %12s %10s %10s\n", "flow", "bit/s", "bytes", "line s", "phase s", "idle ms",
              "efficiency");
  const std::pair<const char *, uint32_t> runs[] = {
      {"flow=off", 9600}, {"flow=off", 57600}, {"flow=off", 115200}, {"", 57600}, {"", 115200}};
  for (auto [scenario, rate] : runs) {
    const modem::ScenarioParse parse = modem::parse_scenario(scenario);
    if (!parse.ok()) return 2;
    const bench::DownloadResult r = bench::virtual_download(parse.scenario, rate);
    if (r.status != 20 || !r.flash_matches) {
      std::printf("%8u download failed: status %d\n", rate, int(r.status));
      return 1;
    }
    // From the start bit of the first byte to the stop bit of the last.
    const line::Picos byte_time = line::byte_time(rate);
    const line::Picos phase = r.code.last_byte - r.code.first_byte + byte_time;
    const line::Picos line = r.code.image_bytes * byte_time;
    const double picos_per_second = double(line::kPicosPerSecond);
    std::printf("%8s %8u %10llu %12.3f %12.3f %10.3f %10.6f\n", *scenario ? "off" : "on", rate,
                (unsigned long long)r.code.image_bytes, line / picos_per_second, phase / picos_per_second,
                (phase - line) / picos_per_second * 1000, double(line) / double(phase));
  }

  const modem::ScenarioParse healthy = modem::parse_scenario("");
  std::vector<double> walls;
  for (int i = 0; i < 21; ++i) walls.push_back(bench::virtual_download(healthy.scenario, 57600).wall_seconds);
  std::sort(walls.begin(), walls.end());
  std::printf("whole virtual download at 57600 bit/s: wall %.4f s median, %.4f s best, %.4f s worst of %zu\n",
              walls[walls.size() / 2], walls.front(), walls.back(), walls.size());
  return 0;
}
