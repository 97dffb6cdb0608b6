// The handshake as the modem plays it: autobauding, the rate probe, the
// identification and the command with its guard.
#include <gtest/gtest.h>

#include "tests/modem/downloader.h"

namespace {

using namespace modem_test;

TEST(ModemHandshake, AnswersAtTheAttentionRateAndProbesAt9600) {
  for (uint32_t rate : {9600u, 38400u, 115200u}) {
    SCOPED_TRACE(rate);
    modem::Modem modem;
    Downloader line(modem, rate);
    for (uint8_t byte : AttentionSequence) line.send(byte);
    ASSERT_EQ(line.next(10 * kTick), AnswerSet[0]);
    EXPECT_EQ(line.log().back().rate, rate);

    line.send(IdentQuery, 19200);
    Picos query_end = line.now();
    line.wait(2 * kTick);
    EXPECT_EQ(line.log().size(), 1u) << "nothing may come within the settle period";

    std::string ident = line.reply(2 * kTick);
    ASSERT_EQ(line.log().size(), 6u);
    const Heard &echo = line.log()[1];
    EXPECT_EQ(echo.byte, IdentQuery);
    EXPECT_EQ(echo.rate, 9600u);
    // Its start bit begins after the settle period of at most 2 ticks.
    EXPECT_GT(echo.at - pc::byte_time(9600), query_end + 2 * kTick);
    const uint8_t expected[] = {0xE2, 13, 0, 0x07};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(line.log()[2 + i].byte, expected[i]);
      EXPECT_EQ(line.log()[2 + i].rate, rate);
    }
    EXPECT_GT(line.log()[2].at, echo.at + kTick / 2) << "time to switch back to the line rate";
  }
}

TEST(ModemHandshake, BytesAtAnotherRateAreGarbled) {
  modem::Modem modem;
  Downloader line(modem);
  for (uint8_t byte : AttentionSequence) line.send(byte);
  ASSERT_EQ(line.next(10 * kTick), AnswerSet[0]);
  line.send(IdentQuery, 57600);  // the query must come at 19200
  EXPECT_EQ(line.next(180 * kTick), std::nullopt);

  // An attention sequence whose bytes change rate midway is not one either.
  modem::Modem other;
  Downloader mixed(other);
  for (size_t i = 0; i < sizeof AttentionSequence; ++i) mixed.send(AttentionSequence[i], i < 5 ? 57600 : 19200);
  EXPECT_EQ(mixed.next(180 * kTick), std::nullopt);
}

TEST(ModemHandshake, ARefusalOrWrongGuardReturnsToCommandMode) {
  const std::vector<std::vector<uint8_t>> refusals = {
      {RefusalByte},
      {3},
      {LoaderCommand, LoaderGuard[0], 0x00},
      {ModemCodeCommand, LoaderGuard[0], LoaderGuard[1]},
  };
  for (const auto &bytes : refusals) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    modem::Modem modem;
    Downloader line(modem);
    ASSERT_TRUE(line.identify());
    for (uint8_t byte : bytes) line.send(byte);
    EXPECT_EQ(line.next(100 * kTick), std::nullopt);
    EXPECT_EQ(modem.state(), modem::ModemState::Command);
    EXPECT_EQ(line.find_modem(LoaderCommand, LoaderGuard), ERASE_COMPLETE);
  }
}

}  // namespace
