/*
 * Puts the core's modules back to their starting state, one reset call each, so that one process
 * can run it again.
 */
#include "platform/platform.h"
#include "protocol/download_record.h"
#include "protocol/transmission.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

void reset_core(void) {
  reset_settings_state();
  reset_status_state();
  reset_rings_state();
  reset_tick_timers_state();
  reset_uart_state();
  reset_transmission_state();
  reset_download_record_state();
}
