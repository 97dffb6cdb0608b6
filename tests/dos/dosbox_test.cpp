// FWX.EXE and the DOS platform layer run end to end in DOSBox, against the
// simulated modem on COM2.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "dosbox_session.h"
#include "images/image_data.h"

namespace {

using dosbox::ModemPeer;
using dosbox::record_errorlevel;
using dosbox::Session;

// QUIET runs are compared with this text as a whole, so one extra line fails them. The modem is
// looked for twice, with a reset between, and the line ends are CR LF because the DOS program
// writes the file.
const char QuietLines[] =
    "  Looking for modem...\r\n"
    "  Waiting for modem to reset...\r\n"
    "  Looking for modem...\r\n"
    "  Modem reports successful download!\r\n";
// Searched for within the modem's output, which may hold other text around it.
const char FlashVerified[] = "flash holds exactly the carried modem code";
// Both images of the package the build took.
size_t image_bytes() {
  // Summed in size_t, since the chunk lengths are 16-bit values whose total may pass 65535.
  size_t total = LoaderImageLength;
  for (uint16_t length : ImageChunkTable.length) total += length;
  return total;
}

class Dosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, also in the suite derived from this one.
    if (dosbox::find_dosbox().empty()) GTEST_SKIP() << "dosbox is not installed: the DOS runs are skipped";
  }
};

// Call this only after Session::run has returned: finish waits for the modem to end, which happens
// when DOSBox drops the line.
std::string modem_output_after(ModemPeer &modem, int &exit_code) {
  std::string output;
  exit_code = modem.finish(output);
  return output;
}

TEST_F(Dosbox, PlatformLayerPassesArgumentsConversionsLineEndsTextFileAndExitCode) {
  Session session({DOS_PROBE_EXE});
  // Covers an empty line and a 1A byte, which ends the text: "ignored" must not be read.
  session.write("T.TXT", "line one\r\nsecond line is long\r\n\r\nlast\x1aignored\r\n");
  session.run({"PROBE T.TXT 37 /q \"a b\"  /b=115200 > OUT.TXT", record_errorlevel("RC.TXT")});
  // PROBE reads with an 8-byte buffer, so a piece holds at most 7 characters: "line one" and its
  // newline come as 7 and 2. A lone LF gains a CR, while a CR LF pair stays as it is. The
  // redirection is no argument, hence argc=5, and makes console=0.
  EXPECT_EQ(session.read("OUT.TXT"),
            "argc=5\r\n[T.TXT]\r\n[37]\r\n[/q]\r\n[a b]\r\n[/b=115200]\r\n"
            " 2|07|2F8|115200|Y|-13%|end\r\n"
            "console=0\r\n"
            "lf\r\ncr lf\r\nOK\r\n"
            "open=1\r\n"
            "7:line on\r\n2:e\\n\r\n7:second \r\n7:line is\r\n6: long\\n\r\n1:\\n\r\n4:last\r\n");
  EXPECT_EQ(session.read("RC.TXT"), "37\r\n");
}

TEST_F(Dosbox, UnknownOptionIsReportedTwiceAndEndsWithFour) {
  Session session({FWX_DOS_EXE});
  // The recording line must come straight after FWX, before another command can change the
  // ERRORLEVEL.
  session.run({"FWX /x > OUT.TXT", record_errorlevel("RC.TXT")});
  EXPECT_EQ(session.read("OUT.TXT"),
            "  ERROR(04) Unknown parameter in command line\r\n"
            "  ERROR(04) Unknown parameter in command line\r\n");
  EXPECT_EQ(session.read("RC.TXT"), "4\r\n");
}

// TCP carries no bit rate, so the modem keeps its default there; the pty
// carries the rate, and at 115200 bit/s the modem's flash programmer is
// slower than the line, so its XOFF and XON are obeyed for real.
struct RateCase {
  // Appended directly to "FWX /q", so a value that is not empty starts with a blank.
  const char *option;
  // Must agree with the option, as the line time and the test's name are worked out from it.
  unsigned bits_per_second;
  dosbox::Wiring wiring;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of RateCase; failures
// then name the rate instead of dumping bytes.
void PrintTo(const RateCase &rate, std::ostream *out) { *out << rate.bits_per_second; }

class QuietDownload : public Dosbox, public ::testing::WithParamInterface<RateCase> {};

TEST_P(QuietDownload, PrintsTheFourLinesAndTheModemHoldsTheCode) {
  const RateCase rate = GetParam();
  ModemPeer modem(FWX_MODEM_PROGRAM, "", rate.wiring);
  Session session({FWX_DOS_EXE});
  const double seconds =
      session.run({std::string("FWX /q") + rate.option + " > OUT.TXT", record_errorlevel("RC.TXT")}, &modem);
  int modem_exit = -1;
  const std::string modem_output = modem_output_after(modem, modem_exit);

  EXPECT_EQ(session.read("OUT.TXT"), QuietLines);
  EXPECT_EQ(session.read("RC.TXT"), "0\r\n");
  EXPECT_NE(modem_output.find(FlashVerified), std::string::npos) << modem_output;
  EXPECT_EQ(modem_exit, 0);

  // Ten bits a byte on the line: start, eight data, stop. At 57600 bit/s that is 5760 bytes a
  // second.
  const double line_seconds = double(image_bytes()) * 10 / rate.bits_per_second;
  // The timing is only printed, never checked, so a slow host cannot fail the test.
  std::printf("DOSBox run of FWX /q%s: %.1f s wall, the images alone %.1f s on the line (%.2f x)\n%s",
              rate.option, seconds, line_seconds, seconds / line_seconds, modem_output.c_str());
}

// The rate serves as the name suffix because GoogleTest wants unique names of letters and digits,
// which the option text is not.
INSTANTIATE_TEST_SUITE_P(Rates, QuietDownload,
                         ::testing::Values(RateCase{"", 57600, dosbox::Wiring::Tcp},
                                           RateCase{" /b=115200", 115200, dosbox::Wiring::Pty}),
                         [](const auto &info) { return std::to_string(info.param.bits_per_second); });

TEST_F(Dosbox, ModemRejectingTheCodeEndsWithItsStatus) {
  ModemPeer modem(FWX_MODEM_PROGRAM, "code.verdict=25");
  Session session({FWX_DOS_EXE});
  session.run({"FWX /q > OUT.TXT", record_errorlevel("RC.TXT")}, &modem);
  int modem_exit = -1;
  // The output is not needed, but the call still waits for the modem to end.
  modem_output_after(modem, modem_exit);

  const std::string output = session.read("OUT.TXT");
  // The reset line shows that the loader phase passed and the rejection came in the second one.
  EXPECT_NE(output.find("  Looking for modem...\r\n  Waiting for modem to reset...\r\n"), std::string::npos)
      << output;
  EXPECT_TRUE(output.ends_with("  ERROR(25) Modem reports bad CRC\r\n")) << output;
  EXPECT_EQ(session.read("RC.TXT"), "25\r\n");
}

// The bar is drawn only on the console, so the screen is read back.
TEST_F(Dosbox, VerboseRunAnsweredYesFillsTheBarWithFiftyBlocks) {
  ModemPeer modem(FWX_MODEM_PROGRAM, "");
  Session session({FWX_DOS_EXE, DOS_KEYS_EXE, DOS_SCREEN_EXE});
  // KEYS has to run first, so that the answer waits in the key buffer when FWX asks. FWX is not
  // redirected, and SCREEN runs last to copy what is left on the screen.
  session.run({"KEYS y", "FWX", record_errorlevel("RC.TXT"), "SCREEN > SCR.TXT"}, &modem);
  int modem_exit = -1;
  modem_output_after(modem, modem_exit);

  const std::string screen = session.read("SCR.TXT");
  // SCREEN drops trailing blanks, so line ends on both sides mean a row of exactly 50 blocks.
  EXPECT_NE(screen.find("\r\n  " + std::string(50, '\xDB') + "\r\n"), std::string::npos) << screen;
  // The key was a small y; the prompt shows it as a capital.
  EXPECT_NE(screen.find("DOWNLOAD USING THESE SETTINGS? (Y/N) : Y\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Modem reports successful download!\r\n"), std::string::npos) << screen;
  EXPECT_EQ(session.read("RC.TXT"), "0\r\n");
}

// The modem needs 2.5 s to restart into its new code before the second run.
TEST_F(Dosbox, TwoRunsInOneSessionSucceedAndLeaveVectorsAndMaskAsTheyWere) {
  ModemPeer modem(FWX_MODEM_PROGRAM, "");
  Session session({FWX_DOS_EXE, DOS_VECTORS_EXE, DOS_DELAY_EXE});
  session.run({"VECTORS > BEFORE.TXT", "FWX /q > OUT1.TXT", record_errorlevel("RC1.TXT"), "DELAY 73",
               "FWX /q > OUT2.TXT", record_errorlevel("RC2.TXT"), "VECTORS > AFTER.TXT"},
              &modem);
  int modem_exit = -1;
  const std::string modem_output = modem_output_after(modem, modem_exit);

  EXPECT_EQ(session.read("OUT1.TXT"), QuietLines);
  EXPECT_EQ(session.read("RC1.TXT"), "0\r\n");
  EXPECT_EQ(session.read("OUT2.TXT"), QuietLines);
  EXPECT_EQ(session.read("RC2.TXT"), "0\r\n");
  const std::string before = session.read("BEFORE.TXT");
  // Without these two checks, a VECTORS that printed nothing both times would pass the comparison
  // below.
  EXPECT_NE(before.find("08="), std::string::npos) << before;
  EXPECT_NE(before.find("mask="), std::string::npos) << before;
  EXPECT_EQ(session.read("AFTER.TXT"), before);
  EXPECT_NE(modem_output.find(FlashVerified), std::string::npos) << modem_output;
}

}  // namespace
