// Port settings and run-wide flags: written while the command line is parsed,
// read by the rest of the run.
//
// A leaf: serial/ and protocol/ take from run/ only this header and
// run/status.h, never the driver, the command line or the screens. Keep it
// free of includes from the core so that stays true.
#ifndef FWX_RUN_SETTINGS_H
#define FWX_RUN_SETTINGS_H

#include <stdint.h>

// The com_port of a port given by its address or IRQ rather than a number.
enum { CUSTOM_COM_PORT = 5 };

struct PortSettingsRecord {
  uint8_t com_port;       // 1 to 4, or CUSTOM_COM_PORT
  uint8_t irq;            // 2, 3, 4, 5 or 7
  uint16_t base_address;  // UART's first register
  int16_t rate_hundreds;  // bit rate / 100
  uint8_t divisor;        // 115200 / bit rate
};

struct RunFlagsRecord {
  int16_t verbose;                   // 0 after /q
  int16_t skip_confirm;              // 1 after /p
  volatile uint8_t honour_xon_xoff;  // read by serial_isr
  int16_t platform_ok;
  int16_t country_ok;
};

extern PortSettingsRecord PortSettings;
extern RunFlagsRecord RunFlags;

// Back to the values of program start, for a process that runs the core more than once.
void reset_settings_state(void);

#endif
