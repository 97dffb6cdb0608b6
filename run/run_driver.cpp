#include "run/run_driver.h"

#include "images/images.h"
#include "platform/platform.h"
#include "protocol/config_file.h"
#include "protocol/download_record.h"
#include "protocol/handshake.h"
#include "protocol/modem_constants.h"
#include "protocol/transmission.h"
#include "protocol/waits.h"
#include "run/ascii.h"
#include "run/command_line.h"
#include "run/copyright.h"
#include "run/settings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

const char CopyrightNotice[] = "Copyright (C) 1997-2026 Kelvane Communications Ltd. All rights reserved.";

namespace {

const uint16_t StartupDelayTicks = 12;

// Exit code for a final status whose low 8 bits are 0 but which is not a
// success: a batch file must never read such a run as a good flash.
const int UnknownOutcomeExitCode = 31;

void run_download(void) {
  open_modem_port();
  enter_phase(PHASE_LOADER);
  if (find_modem(LoaderCommand, SELECT_LOADER_GUARD) && transmit_loader()) {
    wait_modem_reset();
    enter_phase(PHASE_MODEM_CODE);
    if (find_modem(ModemCodeCommand, SELECT_MODEM_CODE_GUARD)) transmit_modem_code();
  }
  if (RunFlags.verbose == 1) {
    out_line("");
    con_show_cursor(true);
  }
  if (run_status == DOWNLOAD_OK) {
    enter_phase(PHASE_CONFIG_FILE);
    run_config_file();
    enter_phase(PHASE_DONE);
  }

  close_modem_port();
}

int exit_code_of(StatusCode status) {
  if (status == DOWNLOAD_OK) return 0;
  // Only the low 8 bits reach the caller: -1 becomes 255, while a modem reply of 0 would look like
  // success and becomes 31.
  int code = uint8_t(status);
  return code == 0 ? UnknownOutcomeExitCode : code;
}

}  // namespace

void show_banner(void) {
  out_line("\nKelvane Modem Software Downloader");
  out_line(CopyrightNotice);
}

StatusCode confirm_settings(void) {
  out_format("\n\nCurrent Settings :\n\n");
  if (PortSettings.com_port == CUSTOM_COM_PORT) {
    out_format("  COM Port   : CUSTOM\n");
  } else {
    out_format("  COM Port   :%2d\n", int(PortSettings.com_port));
  }
  out_format("  IRQ Number :%2d\n", int(PortSettings.irq));
  out_format("  Base Addr  : 0x%3X\n", unsigned(PortSettings.base_address));
  // Widened before multiplying, as 1152 * 100 = 115200 does not fit a 16-bit int.
  out_format("  Bit Rate   : %ld bps\n\n", long(int32_t(PortSettings.rate_hundreds) * 100));
  out_format("DOWNLOAD USING THESE SETTINGS? (Y/N) : ");

  char key;
  do {
    key = ascii_upper(char(con_read_key()));
  } while (key != 'Y' && key != 'N');
  con_put(key);
  out_line("");
  return key == 'Y' ? SETTINGS_ACCEPTED : ABORTED_BY_USER;
}

void open_modem_port(void) {
  keyboard_lock();
  serial_open();
  IdleTicks = StartupDelayTicks;
  wait_until_zero(IdleTicks);
}

void close_modem_port(void) {
  serial_close();
  end_streaming();
  keyboard_unlock();
}

int on_ctrl_break(void) {
  while (con_key_waiting()) con_read_key();
  return 1;
}

int run_fwx(int argc, const char *const *argv) {
  break_checking(false);
  break_handler(on_ctrl_break);

  for (int i = 0; i < argc; ++i) {
    run_status = parse_option(argv[i]);
    if (run_status != CONTINUE) {
      report_status(run_status);
      break;
    }
  }

  bool accepted = run_status == CONTINUE;
  if (accepted) enter_phase(PHASE_IMAGE_CHECK);
  if (RunFlags.verbose == 1 && accepted) {
    show_banner();
    out_line("\nValidation sequence started...");
  }
  if (image_crc() != ExpectedImageCrc) {
    run_status = CODE_CORRUPTED;
    report_status(run_status);
    break_checking(true);
    return CODE_CORRUPTED;
  }
  if (RunFlags.verbose == 1 && accepted) out_line("Validation sequence passed!");

  if (accepted) {
    if (RunFlags.verbose == 0 || RunFlags.skip_confirm == 1) {
      run_status = SETTINGS_ACCEPTED;
    } else {
      run_status = confirm_settings();
    }
    if (run_status == SETTINGS_ACCEPTED) run_download();
  }

  report_status(run_status);
  break_checking(true);
  return exit_code_of(run_status);
}
