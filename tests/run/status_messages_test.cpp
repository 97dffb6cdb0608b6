// Every code prints its exact bytes.
#include <gtest/gtest.h>

#include <string>

#include "run/status.h"
#include "tests/support/captured_output.h"

namespace {

std::string printed(StatusCode code) {
  fwx_test::CapturedOutput captured_stdout;
  report_status(code);
  return captured_stdout.text();
}

// Shared by two checks: show_usage() prints exactly this, and code 1 prints it after its own line.
const std::string kUsage =
    "Usage :\n\n"
    " fwx [/c=n] [/i=n] [/a=n] [/b=n] [/?]\n"
    "      /c=n : Com Port where n = 1,2,3,4\n"
    "      /i=n : IRQ Number where n = 2,3,4,5,7\n"
    "      /a=n : Port Base Addr where n = Hex Address of Port\n"
    "      /b=n : Bit Rate Where n = 9600,19200,38400,57600,115200\n"
    "      /q   : Quiet switch for use with batch files\n"
    "      /?   : This message\n\n"
    "EXAMPLES   : The command to set FWX to com port 1 with a bit rate of 19200 :\n"
    "                  fwx /c=1 /b=19200 <cr>\n\n"
    "             The command to set a custom port at com port 3 address but an\n"
    "             IRQ at 2 :\n"
    "                  fwx /c=3 /i=2 <cr>\n\n";

// Printed for a code without a text of its own. It says 31 whatever the code was, and ends with a
// blank line.
const std::string kFallback = "  ERROR(31) Unknown message encountered\n\n";

struct Case {
  // An int and not a StatusCode, so that values such as -1 and 255 can be listed; the test
  // converts them.
  int code;
  std::string text;
};

// Besides values outside the range, the gaps 2, 17 and 19 also fall back. The sign is not dropped:
// 25 reports a bad CRC, but -25, which a modem byte of 0xE7 turns into, is unknown.
const Case kCases[] = {
    {1, "Download Aborted by User\n" + kUsage},
    {2, kFallback},
    {3, " OK\n"},
    {4, "  ERROR(04) Unknown parameter in command line\n"},
    {5, "  ERROR(05) Non Hexidecimal number\n"},
    {6, "  ERROR(06) Syntax error in /A\n"},
    {7, "  ERROR(07) Unsupported bit rate\n"},
    {8, "  ERROR(08) Syntax error in /B\n"},
    {9, "  ERROR(09) Unsupported COM port\n"},
    {10, "  ERROR(10) Syntax error in /C\n"},
    {11, "  ERROR(11) Unsupported IRQ number\n"},
    {12, "  ERROR(12) Syntax error in /I\n"},
    {13, "  ERROR(13) Modem not responding\n"},
    {14, "  Handshake complete\n"},
    {15, "  ERROR(15) Handshake failed\n"},
    {16, "  ERROR(16) Modem platform not compatible with FWX\n"},
    {17, kFallback},
    {18, "  ERROR(18) Modem target country not compatible with FWX\n"},
    {19, kFallback},
    {20, "  Modem reports successful download!\n"},
    {21, "  Erasing *FLASH* memory\n"},
    {22, "  Erasure complete!\n"},
    {23, "  Looking for modem\n"},
    {24, "  ERROR(24) Modem reports bad line checksum\n"},
    {25, "  ERROR(25) Modem reports bad CRC\n"},
    {26, "  ERROR(26) Modem reports inter-gap timeout\n"},
    {27, "  ERROR(27) Modem reports block erase error\n"},
    {28, "  ERROR(28) Modem reports write error\n"},
    {29, "  ERROR(29) Modem reports bad programming voltage\n"},
    {30, "  ERROR(30) Modem code is corrupted\nProgram terminated\n"},
    {31, kFallback},
    {32, kFallback},
    {0, kFallback},
    {-1, kFallback},
    {-25, kFallback},
    {127, kFallback},
    {255, kFallback},
};

TEST(ReportStatus, EveryCodePrintsItsExactText) {
  for (const Case &c : kCases) {
    EXPECT_EQ(printed(StatusCode(c.code)), c.text) << "code " << c.code;
  }
}

TEST(ShowUsage, PrintsThirteenLinesAndStops) {
  fwx_test::CapturedOutput captured_stdout;
  StatusCode result = show_usage();
  EXPECT_EQ(captured_stdout.text(), kUsage);
  EXPECT_EQ(result, STOP_OK);
}

// Bytes below 0x80 keep their value, and the others have 256 subtracted: 0xE7 is 231 and becomes
// -25, 0x80 is 128 and becomes -128. High bytes from the modem therefore cannot be mistaken for
// one of the positive codes.
TEST(StatusFromByte, ReadsTheByteAsSigned) {
  EXPECT_EQ(status_from_byte(22), ERASE_COMPLETE);
  EXPECT_EQ(status_from_byte(0xFF), -1);
  EXPECT_EQ(status_from_byte(0xE7), -25);
  EXPECT_EQ(status_from_byte(0x80), -128);
}

}  // namespace
