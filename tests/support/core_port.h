// The serial port of a freshly booted core opened for a quiet run: what the
// tests that drive the download without the rest of the run start from.
#ifndef FWX_TESTS_CORE_PORT_H
#define FWX_TESTS_CORE_PORT_H

#include <stdint.h>

#include "run/settings.h"
#include "serial/uart.h"

namespace fwx_test {

// After pc::Machine::boot, which put the core back at its program start: a
// quiet run at `rate`, the port opened.
inline void open_core_port(uint32_t rate) {
  PortSettings.rate_hundreds = int16_t(rate / 100);
  PortSettings.divisor = uint8_t(115200 / rate);
  RunFlags.verbose = 0;
  serial_open();
}

}  // namespace fwx_test

#endif
