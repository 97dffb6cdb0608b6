// Puts the core's run-wide state back to what it is when the program starts,
// so that one process can run the core many times. Each core file that owns
// state offers its reset_*_state beside that state; this calls every one.
#ifndef FWX_TESTS_CORE_STATE_H
#define FWX_TESTS_CORE_STATE_H

#include "images/images.h"
#include "protocol/transmission.h"
#include "protocol/download_record.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

namespace fwx_test {

inline void reset_core_state() {
  reset_settings_state();
  reset_status_state();
  reset_rings_state();
  reset_tick_timers_state();
  reset_uart_state();
  reset_transmission_state();
  reset_crc16_state();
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
