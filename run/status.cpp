/*
 * Turns the outcome codes of a run into printed text. report_status asks status_text for the row
 * of Messages that belongs to a code, then prints it as a plain line or through a format that
 * takes the code. Both work on the code passed in and leave run_status alone, so a code can be
 * reported without being stored. Rows are found by position, so the order of the table has to
 * follow the numbers of StatusCode.
 */
#include "run/status.h"

#include "platform/platform.h"
#include "protocol/modem_constants.h"

StatusCode run_status = CONTINUE;

void reset_status_state(void) { run_status = CONTINUE; }

namespace {

// A status byte from the modem is stored as a code unchanged: both ends must
// give each number the same meaning.
constexpr bool same(StatusCode code, uint8_t byte) { return int(code) == int(byte); }
static_assert(same(DOWNLOAD_OK, ModemDownloadOk) && same(ERASING_FLASH, ModemErasingFlash) &&
              same(ERASE_COMPLETE, ModemEraseComplete) && same(BAD_LINE_CHECKSUM, ModemBadLineChecksum) &&
              same(BAD_CRC, ModemBadCrc) && same(INTER_GAP_TIMEOUT, ModemInterGapTimeout) &&
              same(BLOCK_ERASE_ERROR, ModemBlockEraseError) && same(WRITE_ERROR, ModemWriteError) &&
              same(BAD_VOLTAGE, ModemBadVoltage));

// LINE text goes to out_line as it stands, FORMATTED text to out_format with the code. FALLBACK
// marks a number without a text of its own, such as 2, 17 or 19; those rows hold a null pointer,
// so the form has to be tested before the text is used.
enum MessageForm : uint8_t { FALLBACK, LINE, FORMATTED };

struct Message {
  MessageForm form;
  const char *text;
};

// Indexed by code; codes 1 to 30 have a row.
const Message Messages[31] = {
    {FALLBACK, 0},
    {LINE, "Download Aborted by User"},
    {FALLBACK, 0},
    {LINE, " OK"},
    {FORMATTED, "  ERROR(%02d) Unknown parameter in command line\n"},
    {FORMATTED, "  ERROR(%02d) Non Hexidecimal number\n"},
    {FORMATTED, "  ERROR(%02d) Syntax error in /A\n"},
    {FORMATTED, "  ERROR(%02d) Unsupported bit rate\n"},
    {FORMATTED, "  ERROR(%02d) Syntax error in /B\n"},
    {FORMATTED, "  ERROR(%02d) Unsupported COM port\n"},
    {FORMATTED, "  ERROR(%02d) Syntax error in /C\n"},
    {FORMATTED, "  ERROR(%02d) Unsupported IRQ number\n"},
    {FORMATTED, "  ERROR(%02d) Syntax error in /I\n"},
    {FORMATTED, "  ERROR(%02d) Modem not responding\n"},
    {LINE, "  Handshake complete"},
    {FORMATTED, "  ERROR(%02d) Handshake failed\n"},
    {FORMATTED, "  ERROR(%02d) Modem platform not compatible with FWX\n"},
    {FALLBACK, 0},
    {FORMATTED, "  ERROR(%02d) Modem target country not compatible with FWX\n"},
    {FALLBACK, 0},
    {LINE, "  Modem reports successful download!"},
    {LINE, "  Erasing *FLASH* memory"},
    {LINE, "  Erasure complete!"},
    {LINE, "  Looking for modem"},
    {FORMATTED, "  ERROR(%02d) Modem reports bad line checksum\n"},
    {FORMATTED, "  ERROR(%02d) Modem reports bad CRC\n"},
    {FORMATTED, "  ERROR(%02d) Modem reports inter-gap timeout\n"},
    {FORMATTED, "  ERROR(%02d) Modem reports block erase error\n"},
    {FORMATTED, "  ERROR(%02d) Modem reports write error\n"},
    {FORMATTED, "  ERROR(%02d) Modem reports bad programming voltage\n"},
    {FORMATTED, "  ERROR(%02d) Modem code is corrupted\nProgram terminated\n"},
};

// With fewer strings than the stated 13, the remaining entries would be null pointers, and
// show_usage would pass them to out_line.
const char *const UsageLines[13] = {
    "Usage :\n",
    " fwx [/c=n] [/i=n] [/a=n] [/b=n] [/?]",
    "      /c=n : Com Port where n = 1,2,3,4",
    "      /i=n : IRQ Number where n = 2,3,4,5,7",
    "      /a=n : Port Base Addr where n = Hex Address of Port",
    "      /b=n : Bit Rate Where n = 9600,19200,38400,57600,115200",
    "      /q   : Quiet switch for use with batch files",
    "      /?   : This message\n",
    "EXAMPLES   : The command to set FWX to com port 1 with a bit rate of 19200 :",
    "                  fwx /c=1 /b=19200 <cr>\n",
    "             The command to set a custom port at com port 3 address but an",
    "             IRQ at 2 :",
    "                  fwx /c=3 /i=2 <cr>\n",
};

}  // namespace

StatusCode show_usage(void) {
  for (const char *line : UsageLines) out_line(line);
  return STOP_OK;
}

// Codes outside 1 to 30 share row 0, which keeps the index inside the table: UNEXPECTED_REPLY
// (32), or a modem byte of 0xFF read as -1, gets the fallback text. The 31 in that text is fixed
// and is not the code passed in.
StatusText status_text(StatusCode code) {
  const Message *message = (code >= 1 && code <= 30) ? &Messages[code] : &Messages[0];
  if (message->form == FALLBACK) return {"  ERROR(31) Unknown message encountered\n", false};
  return {message->text, message->form == FORMATTED};
}

void report_status(StatusCode code) {
  const StatusText message = status_text(code);
  if (message.takes_code) {
    // %02d pads to two digits, so NOT_HEX (5) prints as ERROR(05).
    out_format(message.text, int(code));
  } else {
    out_line(message.text);
  }
  if (code == ABORTED_BY_USER) show_usage();
}
