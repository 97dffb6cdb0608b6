// The new firmware after a complete download: command lines, chatter, and a
// further download on the same line.
#include <gtest/gtest.h>

#include "tests/support/core_on_line.h"

namespace {

using namespace modem_test;

// A modem that has just restarted into its new firmware.
struct Flashed {
  explicit Flashed(const char *text = "") : line(scenario(text)) {
    EXPECT_EQ(line.download(), DOWNLOAD_OK);
    line.wait(72 * kTick);
  }
  CoreOnLine line;
};

TEST(ModemInterpreter, EchoesAndAnswersEachLine) {
  Flashed flashed;
  EXPECT_EQ(flashed.line.modem.state(), modem::ModemState::Interpreter);
  struct Case {
    const char *sent;
    const char *reply;
  };
  const Case cases[] = {
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"at&f\r", "at&f\r\r\nOK\r\n"},
      {"aT\r", "aT\r\r\nOK\r\n"},
      {"A\r", "A\r\r\nERROR\r\n"},
      {"hello\r", "hello\r\r\nERROR\r\n"},
      {"\r", "\r"},  // an empty line has no answer
      {"ATI\r\nATH\r", "ATI\r\r\nOK\r\n\nATH\r\r\nOK\r\n"},
  };
  for (const Case &c : cases) {
    flashed.line.send(c.sent);
    EXPECT_EQ(flashed.line.reply(), c.reply) << c.sent;
  }
}

TEST(ModemInterpreter, ChatterKeepsTalkingWithoutAPause) {
  Flashed flashed("chatter=40");
  flashed.line.send("AT\r");
  size_t before = flashed.line.tap.heard().size();
  std::string reply = flashed.line.reply();
  ASSERT_EQ(reply.substr(0, 9), "AT\r\r\nOK\r\n");
  EXPECT_NE(reply.find("RING"), std::string::npos);

  const auto &log = flashed.line.tap.heard();
  Picos longest_gap = 0;
  for (size_t i = before + 1; i < log.size(); ++i) longest_gap = std::max(longest_gap, log[i].at - log[i - 1].at);
  EXPECT_LT(longest_gap, 2 * kTick);
  Picos talked = log.back().at - log[before].at;
  EXPECT_GE(talked, 38 * kTick);
  EXPECT_LE(talked, 41 * kTick);
}

// A modem already flashed is flashed again by the real core: the attention
// sequence draws no echo that the core could take for the answer.
TEST(ModemInterpreter, TheNewFirmwareTakesAnotherDownload) {
  Flashed flashed;
  flashed.line.send("ATZ\r");
  flashed.line.reply();
  EXPECT_EQ(flashed.line.download(), DOWNLOAD_OK);
  EXPECT_TRUE(flashed.line.modem.flash_matches_modem_code());
}

TEST(ModemInterpreter, ALineFromEscapeToCarriageReturnIsNeitherEchoedNorAnswered) {
  Flashed flashed;
  flashed.line.send("\x1b[1mAT\r");
  EXPECT_EQ(flashed.line.reply(), "");
  flashed.line.send("AT\r");
  EXPECT_EQ(flashed.line.reply(), "AT\r\r\nOK\r\n");
}

}  // namespace
