#include "bench/line/virtual_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/host/traced_peer.h"
#include "platform/pc/machine.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"
#include "tests/support/core_state.h"
#include "tests/support/download_chain.h"

namespace bench {

namespace {

void reset_core(uint32_t bit_rate) {
  fwx_test::reset_core_state();
  PortSettings.rate_hundreds = int16_t(bit_rate / 100);
  PortSettings.divisor = uint8_t(115200 / bit_rate);
  RunFlags.verbose = 0;
}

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
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  modem::Modem modem(scenario);
  std::optional<host::TracedPeer> traced;
  if (trace) {
    machine.attach_line(&traced.emplace(modem, *trace));
  } else {
    machine.attach_line(&modem);
  }
  reset_core(bit_rate);

  serial_open();
  IdleTicks = 12;
  while (IdleTicks != 0) wait_pass();
  fwx_test::run_download_chain();
  serial_close();
  machine.attach_line(nullptr);
  if (trace) trace->close(machine.now());

  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {run_status, modem.flash_matches_modem_code(), modem.stats(modem::Phase::Code), wall.count()};
}

}  // namespace bench
