// The handshake as the modem plays it: autobauding, the rate probe, the
// identification and the command with its guard.
#include <gtest/gtest.h>

#include "tests/support/core_on_line.h"

namespace {

using namespace modem_test;

TEST(ModemHandshake, AnswersAtTheAttentionRateAndProbesAt9600) {
  for (uint32_t rate : {9600u, 38400u, 115200u}) {
    SCOPED_TRACE(rate);
    CoreOnLine line({}, rate);
    ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);

    const std::vector<Heard> &sent = line.tap.sent();
    const std::vector<Heard> &heard = line.tap.heard();
    ASSERT_GT(sent.size(), sizeof AttentionSequence);
    const Heard &query = sent[sizeof AttentionSequence];
    ASSERT_EQ(query.byte, IdentQuery);
    ASSERT_EQ(query.rate, 19200u);
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0].byte, AnswerSet[0]);
    EXPECT_EQ(heard[0].rate, rate);
    EXPECT_LT(heard[0].at, query.at);

    const Heard &echo = heard[1];
    EXPECT_EQ(echo.byte, IdentQuery);
    EXPECT_EQ(echo.rate, 9600u);
    // Its start bit begins after the downloader's settle period of 2 ticks.
    EXPECT_GT(echo.at - line::byte_time(9600), query.at + 2 * kTick);
    const uint8_t expected[] = {0xE2, 13, 0, 0x07};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(heard[2 + i].byte, expected[i]);
      EXPECT_EQ(heard[2 + i].rate, rate);
    }
    EXPECT_GT(heard[2].at, echo.at + kTick / 2) << "time to switch back to the line rate";
  }
}

// What reaches the modem at a rate other than the one it listens at.
class Listener final : public line::LineSink {
 public:
  explicit Listener(modem::Modem &modem) : modem_(modem) {}
  void arrive(uint8_t byte, uint32_t, Picos) override { bytes.push_back(byte); }
  void send(uint8_t byte, uint32_t rate) {
    now_ += line::byte_time(rate);
    modem_.receive(byte, rate, now_);
  }
  void wait(Picos duration) { modem_.advance(now_ += duration, *this); }
  std::vector<uint8_t> bytes;

 private:
  modem::Modem &modem_;
  Picos now_ = 0;
};

TEST(ModemHandshake, BytesAtAnotherRateAreGarbled) {
  modem::Modem modem;
  Listener line(modem);
  for (uint8_t byte : AttentionSequence) line.send(byte, 57600);
  line.wait(10 * kTick);
  ASSERT_EQ(line.bytes, std::vector<uint8_t>{AnswerSet[0]});
  line.send(IdentQuery, 57600);  // the query must come at 19200
  line.wait(180 * kTick);
  EXPECT_EQ(line.bytes.size(), 1u);

  // An attention sequence whose bytes change rate midway is not one either.
  modem::Modem other;
  Listener mixed(other);
  for (size_t i = 0; i < sizeof AttentionSequence; ++i) mixed.send(AttentionSequence[i], i < 5 ? 57600 : 19200);
  mixed.wait(180 * kTick);
  EXPECT_TRUE(mixed.bytes.empty());
}

TEST(ModemHandshake, ARefusalOrWrongGuardReturnsToCommandMode) {
  // The command byte follows the attention sequence and the query.
  const size_t command_at = sizeof AttentionSequence + 1;
  struct Case {
    const char *name;
    uint8_t command;
    std::map<size_t, uint8_t> replacements;  // of the bytes the downloader sent
  };
  const Case cases[] = {
      {"refusal", LoaderCommand, {{command_at, RefusalByte}}},
      {"unknown command", LoaderCommand, {{command_at, 3}}},
      {"second guard byte", LoaderCommand, {{command_at + 2, 0x00}}},
      {"modem code with the loader's guard", ModemCodeCommand, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CoreOnLine line;
    line.tap.replacements = c.replacements;
    ASSERT_EQ(handshake(c.command, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);
    const size_t heard = line.tap.heard().size();
    line.wait(100 * kTick);
    EXPECT_EQ(line.tap.heard().size(), heard);
    EXPECT_EQ(line.modem.state(), modem::ModemState::Command);
    line.tap.replacements.clear();
    EXPECT_TRUE(find_modem(LoaderCommand, SELECT_LOADER_GUARD));
    EXPECT_EQ(run_status, ERASE_COMPLETE);
  }
}

}  // namespace
