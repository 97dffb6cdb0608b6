// Line efficiency of the modem-code phase with the modem never holding the
// flow, and the wall time of a whole download in virtual time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/line/virtual_download.h"
#include "modem/scenario.h"

int main() {
  const modem::ScenarioParse steady = modem::parse_scenario("flow=off");
  if (!steady.ok()) return 2;

  std::printf("modem-code phase, flow=off\n");
  std::printf("%8s %10s %12s %12s %10s %10s\n", "bit/s", "bytes", "line s", "phase s", "idle ms", "efficiency");
  for (uint32_t rate : {9600u, 57600u, 115200u}) {
    const bench::DownloadResult r = bench::virtual_download(steady.scenario, rate);
    if (r.status != 20 || !r.flash_matches) {
      std::printf("%8u download failed: status %d\n", rate, int(r.status));
      return 1;
    }
    // From the start bit of the first byte to the stop bit of the last.
    const double phase = double(r.code.last_byte - r.code.first_byte + pc::byte_time(rate)) / pc::kPicosPerSecond;
    const double line = double(r.code.image_bytes) * 10 / rate;
    std::printf("%8u %10llu %12.3f %12.3f %10.3f %10.6f\n", rate, (unsigned long long)r.code.image_bytes, line,
                phase, (phase - line) * 1000, line / phase);
  }

  const modem::ScenarioParse healthy = modem::parse_scenario("");
  std::vector<double> walls;
  for (int i = 0; i < 21; ++i) walls.push_back(bench::virtual_download(healthy.scenario, 57600).wall_seconds);
  std::sort(walls.begin(), walls.end());
  std::printf("whole virtual download at 57600 bit/s: wall %.4f s median, %.4f s best, %.4f s worst of %zu\n",
              walls[walls.size() / 2], walls.front(), walls.back(), walls.size());
  return 0;
}
