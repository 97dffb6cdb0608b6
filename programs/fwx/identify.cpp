/*
 * Runs the handshake alone and reports whether this program would go on to send its images.
 * Options are parsed first, and one that stops the command line ends the run before the port is
 * opened. After the handshake the pending output is let out, the port is closed, and the result is
 * printed from DownloadRecord. Both ways out pass through finish, which turns break checking back
 * on.
 */
#include "programs/fwx/identify.h"

#include <string_view>

#include "platform/platform.h"
#include "protocol/download_record.h"
#include "protocol/handshake.h"
#include "protocol/waits.h"
#include "run/command_line.h"
#include "run/run_driver.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

namespace host {

namespace {

// The refusal byte reaches the modem before the port is closed.
const uint16_t RefusalDrainTicks = 4;

// The status of the first option that stops the command line, or CONTINUE.
StatusCode parse_options(int argc, const char *const *argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--identify") continue;
    const StatusCode status = parse_option(argv[i]);
    if (status != CONTINUE) return status;
  }
  return CONTINUE;
}

void let_refusal_out(void) {
  TimeoutTicks = RefusalDrainTicks;
  // Waits for the queue and the transmitter both, since the last byte can still be in the UART
  // when the queue is empty. TimeoutTicks bounds the wait if the line is held.
  while (TimeoutTicks != 0 && (tx_pending() != 0 || !transmitter_empty())) {
    tx_kick();
    wait_pass();
  }
}

int finish(StatusCode status) {
  break_checking(true);
  // HANDSHAKE_COMPLETE is a status of its own, so it has to be mapped to exit code 0.
  return status == HANDSHAKE_COMPLETE ? 0 : uint8_t(status);
}

}  // namespace

int run_identify(int argc, const char *const *argv) {
  break_checking(false);
  break_handler(on_ctrl_break);
  const StatusCode parsed = parse_options(argc, argv);
  if (parsed != CONTINUE) {
    report_status(parsed);
    return finish(parsed);
  }

  // Past its command line: the handshake is what the run report tells of.
  enter_phase(PHASE_LOADER);
  out_line("  Looking for modem...");
  open_modem_port();
  const StatusCode verdict = identify_modem();
  run_status = verdict;
  // On any other verdict the phase stays PHASE_LOADER.
  if (verdict == HANDSHAKE_COMPLETE) enter_phase(PHASE_DONE);
  let_refusal_out();
  close_modem_port();

  const uint8_t *identification = DownloadRecord.identification;
  // The bytes are shown only when all have come. A shorter answer gives just the count, and
  // NOT_RESPONDING prints neither line.
  if (DownloadRecord.identification_count == IDENTIFICATION_SIZE) {
    out_format("  Identification : country %02X, platform %02X, reserved %02X, fourth %02X\n",
               unsigned(identification[0]), unsigned(identification[1]), unsigned(identification[2]),
               unsigned(identification[3]));
  } else if (verdict != NOT_RESPONDING) {
    out_format("  Identification : %d of 4 bytes came\n", int(DownloadRecord.identification_count));
  }
  if (verdict == HANDSHAKE_COMPLETE) {
    out_line("  This fwx would program this modem (nothing was sent to it).");
  } else {
    out_line("  This fwx would not program this modem.");
    report_status(verdict);
  }
  return finish(verdict);
}

}  // namespace host
