// Every outcome of a run is one number in this code space, shared with the
// modem's status bytes.
//
// A leaf: serial/ and protocol/ take from run/ only this header and
// run/settings.h, never the driver, the command line or the screens. Keep it
// free of includes from the core so that stays true.
#ifndef FWX_RUN_STATUS_H
#define FWX_RUN_STATUS_H

#include <stdint.h>

enum StatusCode : int16_t {
  ABORTED_BY_USER = 1,
  CONTINUE = 2,
  STOP_OK = 3,
  BAD_PARAMETER = 4,
  NOT_HEX = 5,
  SYNTAX_A = 6,
  BAD_BIT_RATE = 7,
  SYNTAX_B = 8,
  BAD_COM_PORT = 9,
  SYNTAX_C = 10,
  BAD_IRQ = 11,
  SYNTAX_I = 12,
  NOT_RESPONDING = 13,
  HANDSHAKE_COMPLETE = 14,
  HANDSHAKE_FAILED = 15,
  PLATFORM_MISMATCH = 16,
  COUNTRY_MISMATCH = 18,
  DOWNLOAD_OK = 20,
  ERASING_FLASH = 21,
  ERASE_COMPLETE = 22,
  SETTINGS_ACCEPTED = 23,
  BAD_LINE_CHECKSUM = 24,
  BAD_CRC = 25,
  INTER_GAP_TIMEOUT = 26,
  BLOCK_ERASE_ERROR = 27,
  WRITE_ERROR = 28,
  BAD_VOLTAGE = 29,
  CODE_CORRUPTED = 30,
  UNEXPECTED_REPLY = 32,
};

// The single status of the run; starts at CONTINUE.
extern StatusCode run_status;
// Back to the values of program start, for a process that runs the core more than once.
void reset_status_state(void);

// A status byte from the modem, read as signed 8 bits.
inline StatusCode status_from_byte(uint8_t byte) { return StatusCode(int8_t(byte)); }

// What report_status prints for a code: a line, or with `takes_code` a
// format whose one conversion (%02d) is the code.
struct StatusText {
  const char *text;
  bool takes_code;
};
StatusText status_text(StatusCode code);
void report_status(StatusCode code);
StatusCode show_usage(void);

#endif
