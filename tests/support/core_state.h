// Puts the core's run-wide state back to what it is when the program starts,
// so that one process can run the core many times.
#ifndef FWX_TESTS_CORE_STATE_H
#define FWX_TESTS_CORE_STATE_H

#include "protocol/download_record.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

namespace fwx_test {

// The settings and flags as the program starts, taken before any test runs.
inline const PortSettingsRecord StartPortSettings = PortSettings;
inline const RunFlagsRecord StartRunFlags = RunFlags;

inline void reset_core_state() {
  run_status = CONTINUE;
  PortSettings = StartPortSettings;
  RunFlags = StartRunFlags;
  TxRing.head = 0;
  TxRing.tail = 0;
  RxRing.head = 0;
  RxRing.tail = 0;
  tx_busy = 0;
  xoff_received = 0;
  rx_overruns = 0;
  TimeoutTicks = 0;
  SettleTicks = 0;
  IdleTicks = 0;
  reset_download_record_state();
}

// The state as the program starts, a quiet run at `rate`, the port opened.
inline void open_core_port(uint32_t rate) {
  reset_core_state();
  PortSettings.rate_hundreds = int16_t(rate / 100);
  PortSettings.divisor = uint8_t(115200 / rate);
  RunFlags.verbose = 0;
  serial_open();
}

}  // namespace fwx_test

#endif
