// One whole download in this process: a fresh emulated PC in virtual time,
// the simulated modem on its line, the five phases of the run.
#ifndef FWX_BENCH_LINE_VIRTUAL_DOWNLOAD_H
#define FWX_BENCH_LINE_VIRTUAL_DOWNLOAD_H

#include <cstdint>

#include "line/host/line_trace.h"
#include "modem/modem.h"

namespace bench {

struct DownloadResult {
  int16_t status;       // run_status when the chain ended
  bool flash_matches;   // the modem's flash holds exactly the modem code
  bool verified;        // and the modem's own verdict 20 came after the PC's last byte
  modem::PhaseStats code;
  double wall_seconds;  // from boot to the end of the last phase
};

// With `trace`, the line is traced into it.
DownloadResult virtual_download(const modem::Scenario &scenario, uint32_t bit_rate,
                                host::LineTrace *trace = nullptr);

}  // namespace bench

#endif
