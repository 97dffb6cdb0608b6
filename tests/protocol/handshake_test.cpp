#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/download_record.h"
#include "protocol/handshake.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/case_name.h"

namespace fwx_test {
namespace {

using Bytes = std::vector<uint8_t>;

std::string message_of(StatusCode code) {
  fwx_test::CapturedOutput captured_stdout;
  report_status(code);
  return captured_stdout.text();
}

// A marker rather than a duration: a row with this value must finish in under 10 ticks, while any
// other value must match exactly.
const uint64_t kShort = 0;  // well inside the budget
// After the identification, an accepted modem gets the command and two guard bytes. A refused one
// gets only RefusalByte and never sees a command.
const Bytes kAccepted = {IdentQuery, LoaderCommand, LoaderGuard[0], LoaderGuard[1]};
const Bytes kRefused = {IdentQuery, RefusalByte};

struct HandshakeRow {
  const char *name;
  Identity modem;
  StatusCode result;
  Bytes sent_after_attention;
  uint64_t ticks;  // the whole run of the handshake, or kShort
  uint8_t cmd = LoaderCommand;
  GuardSelector sel = SELECT_LOADER_GUARD;
};

const HandshakeRow kHandshakeRows[] = {
    {"no answer", {.answer = std::nullopt}, HANDSHAKE_FAILED, {IdentQuery}, 182},
    {"wrong echo", {.echo = {0x52}}, HANDSHAKE_FAILED, {IdentQuery}, 180},
    {"no echo", {.echo = {}, .ident = {}}, HANDSHAKE_FAILED, {IdentQuery}, 180},
    {"echo after another byte", {.echo = {0x41, IdentQuery}}, HANDSHAKE_FAILED, {IdentQuery}, 180},
    {"platform not accepted", {.ident = {0xE2, 14, 0, 7}}, PLATFORM_MISMATCH, kRefused, kShort},
    {"country not accepted", {.ident = {0x01, 13, 0, 7}}, COUNTRY_MISMATCH, kRefused, kShort},
    {"platform failure comes first", {.ident = {0x01, 14, 0, 7}}, PLATFORM_MISMATCH, kRefused, kShort},
    {"reserved byte not 0", {.ident = {0xE2, 13, 1, 7}}, HANDSHAKE_FAILED, kRefused, kShort},
    {"two identification bytes", {.ident = {0xE2, 13}}, HANDSHAKE_FAILED, kRefused, 180},
    // An identification cut short fails as a silent modem, not as a wrong
    // platform or country the modem never sent.
    {"no identification", {.ident = {}}, HANDSHAKE_FAILED, kRefused, 180},
    {"country only", {.ident = {0xE2}}, HANDSHAKE_FAILED, kRefused, 180},
    {"a wrong country only", {.ident = {0x01}}, COUNTRY_MISMATCH, kRefused, 180},
    {"a wrong platform, no more", {.ident = {0xE2, 14}}, PLATFORM_MISMATCH, kRefused, 180},
    {"no fourth byte", {.ident = {0xE2, 13, 0}}, HANDSHAKE_COMPLETE, kAccepted, 180},
    {"all accepted", {}, HANDSHAKE_COMPLETE, kAccepted, kShort},
    {"country 0, platform 12", {.ident = {0x00, 12, 0, 0xFF}}, HANDSHAKE_COMPLETE, kAccepted, kShort},
    {"platform 9", {.ident = {0xE2, 9, 0, 0}}, HANDSHAKE_COMPLETE, kAccepted, kShort},
    {"second answer byte", {.answer = AnswerSet[1]}, HANDSHAKE_COMPLETE, kAccepted, kShort},
    {"third answer byte", {.answer = AnswerSet[2]}, HANDSHAKE_COMPLETE, kAccepted, kShort},
    {"other bytes before the answer", {.before_answer = {0x00, 0x41, IdentQuery, 0x0D}}, HANDSHAKE_COMPLETE,
     kAccepted, kShort},
    {"bytes during the settle period", {.during_settle = {0x41, 0x00, 0x52}}, HANDSHAKE_COMPLETE, kAccepted,
     kShort},
    {"modem-code phase", {}, HANDSHAKE_COMPLETE, {IdentQuery, 4, ModemCodeGuard[0], ModemCodeGuard[1]},
     kShort, ModemCodeCommand, SELECT_MODEM_CODE_GUARD},
};

using Handshake = ProtocolTest;

class HandshakeReply : public ProtocolTest, public testing::WithParamInterface<HandshakeRow> {};

TEST_P(HandshakeReply, GivesItsResultBytesAndDuration) {
  const HandshakeRow &row = GetParam();
  Identity modem = row.modem;
  modem.status = {};
  script_handshake(modem_, modem, row.cmd);
  const uint64_t start = ticks();

  EXPECT_EQ(handshake(row.cmd, row.sel), row.result);

  const uint64_t took = ticks() - start;
  if (row.ticks == kShort) {
    EXPECT_LT(took, 10u);
  } else {
    EXPECT_EQ(took, row.ticks);
  }
  run_bytes(10);  // the last queued bytes reach the modem
  Bytes sent = attention();
  sent.insert(sent.end(), row.sent_after_attention.begin(), row.sent_after_attention.end());
  EXPECT_EQ(received_from(0), sent);
  EXPECT_EQ(PortSettings.divisor, 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, HandshakeReply, testing::ValuesIn(kHandshakeRows), RowName());

TEST_F(Handshake, ProbeRunsAt19200And9600ThenTheConfiguredRate) {
  script_handshake(modem_, {});
  ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);
  run_bytes(10);

  const auto &got = modem_.received();
  ASSERT_EQ(got.size(), 14u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bit_rate, i == 10 ? 19200u : kConfiguredRate) << i;
  }
  EXPECT_EQ(PortSettings.divisor, 2);
  EXPECT_EQ(modem_.line_bit_rate(), kConfiguredRate);
}

TEST_F(Handshake, FailedProbeStillPutsTheConfiguredRateBack) {
  script_handshake(modem_, {.echo = {0x52}});
  ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_FAILED);
  EXPECT_EQ(PortSettings.divisor, 2);
  EXPECT_EQ(modem_.line_bit_rate(), kConfiguredRate);
}

// Echoes the probe at the query's own rate so that the echo lands in the
// tick that ends the settle period: it is in the ring when the echo wait
// first polls, with the handshake's time already up. A modem that answers
// does so two ticks before the budget ends, so that it runs out in that same
// tick; one that does not leaves the budget spent before the probe.
class EchoAfterTheBudget : public pc::ScriptedPeer {
 public:
  explicit EchoAfterTheBudget(bool answers) : answers_(answers) {}
  void receive(uint8_t byte, uint32_t rate, line::Picos at) override {
    pc::ScriptedPeer::receive(byte, rate, at);
    // The budget was armed as the first attention byte was queued.
    if (received().size() == 1 && answers_) {
      send({AnswerSet[0]}, kConfiguredRate, line::tick_time(tick_after(at) + 177) + kMillisecond);
    }
    if (byte == IdentQuery) send({IdentQuery}, rate, line::tick_time(tick_after(at) + 1) - line::byte_time(rate));
  }

 private:
  static uint64_t tick_after(line::Picos at) {
    uint64_t k = 1;
    while (line::tick_time(k) <= at) ++k;
    return k;
  }
  bool answers_;
};

struct LateEchoRow {
  const char *name;
  bool answers;
  FailureCause cause;
};

const LateEchoRow kLateEchoRows[] = {
    {"after no answer", false, CAUSE_SILENT},
    {"as the budget runs out", true, CAUSE_NO_ECHO},
};

class LateEcho : public ProtocolTest, public testing::WithParamInterface<LateEchoRow> {};

TEST_P(LateEcho, TakenAfterTheTimeIsUpDoesNotCount) {
  const LateEchoRow &row = GetParam();
  EchoAfterTheBudget modem(row.answers);
  machine().attach_line(&modem);

  EXPECT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_FAILED);
  run_bytes(10);

  Bytes sent = attention();
  sent.push_back(IdentQuery);
  EXPECT_EQ(modem.received_values(), sent) << "no identification wait, no refusal";
  EXPECT_FALSE(modem.sending()) << "the echo went out";
  EXPECT_EQ(DownloadRecord.failure_cause, row.cause);
  machine().attach_line(nullptr);  // before the modem goes
}

INSTANTIATE_TEST_SUITE_P(Rows, LateEcho, testing::ValuesIn(kLateEchoRows), RowName());

TEST_F(Handshake, LeftOverAnswerInTheRingCountsAsTheAnswer) {
  modem_.send({0x41, AnswerSet[2]}, kConfiguredRate, machine().now());
  deliver_pending();
  // The modem answers only the probe: the answer it sent earlier must do.
  modem_.after({IdentQuery}, {{{IdentQuery}, 9600, kTickTime * 5 / 2}, {{0xE2, 13, 0, 7}, kConfiguredRate, kMillisecond}});

  EXPECT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);
}

TEST_F(Handshake, FlagsOfTheFirstHandshakeCarryTheSecond) {
  script_handshake(modem_, {.status = {}});
  script_handshake(modem_, {.ident = {0x33, 77, 0, 7}, .status = {}}, ModemCodeCommand);

  ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);
  EXPECT_EQ(handshake(ModemCodeCommand, SELECT_MODEM_CODE_GUARD), HANDSHAKE_COMPLETE);
  EXPECT_EQ(RunFlags.platform_ok, 1);
  EXPECT_EQ(RunFlags.country_ok, 1);
}

TEST_F(Handshake, ReservedByteIsCheckedAgainInTheSecondHandshake) {
  script_handshake(modem_, {.status = {}});
  script_handshake(modem_, {.ident = {0xE2, 13, 5, 7}, .status = {}}, ModemCodeCommand);

  ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), HANDSHAKE_COMPLETE);
  EXPECT_EQ(handshake(ModemCodeCommand, SELECT_MODEM_CODE_GUARD), HANDSHAKE_FAILED);
}

TEST_F(Handshake, OneFlagSetFirstStillNeedsTheOtherCheck) {
  script_handshake(modem_, {.ident = {0x01, 13, 0, 7}, .status = {}});  // platform passes, country fails
  script_handshake(modem_, {.ident = {0x01, 99, 0, 7}, .status = {}});

  ASSERT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), COUNTRY_MISMATCH);
  EXPECT_EQ(handshake(LoaderCommand, SELECT_LOADER_GUARD), COUNTRY_MISMATCH);
  EXPECT_EQ(RunFlags.platform_ok, 1);
  EXPECT_EQ(RunFlags.country_ok, 0);
}

struct FindRow {
  const char *name;
  Identity modem;
  int16_t verbose;
  bool result;
  StatusCode status;
  std::optional<StatusCode> shown;  // the status reported after the banner line
  // The run must take at least this long and less than 10 ticks more.
  uint64_t min_ticks = 0;
};

// The first status byte is only shown; the second decides. {3, 22} succeeds because 22 is
// ERASE_COMPLETE, whereas {22, 21} fails although it holds the same 22. Bytes are read as signed,
// so 0x80 becomes -128. In the row with five identification bytes, the extra 22 is taken as the
// first status and the 21 after it as the second, which is out of place. Silence ends after 546
// ticks, about 30 seconds.
const FindRow kFindRows[] = {
    {"erase complete", {}, 1, 1, ERASE_COMPLETE, ERASING_FLASH},
    {"quiet", {}, 0, 1, ERASE_COMPLETE, std::nullopt},
    {"erase error", {.status = {21, 27}}, 1, 0, BLOCK_ERASE_ERROR, ERASING_FLASH},
    {"status 0xFF is negative", {.status = {0xFF, 0xFF}}, 1, 0, StatusCode(-1), StatusCode(-1)},
    {"22 first is not enough", {.status = {22, 21}}, 1, 0, UNEXPECTED_REPLY, ERASE_COMPLETE},
    {"20 is no success before the download", {.status = {21, 20}}, 1, 0, UNEXPECTED_REPLY, ERASING_FLASH},
    // A second byte that reads as a status of the program's own is out of place.
    {"second status 1", {.status = {21, 1}}, 1, 0, UNEXPECTED_REPLY, ERASING_FLASH},
    {"second status 19", {.status = {21, 19}}, 1, 0, UNEXPECTED_REPLY, ERASING_FLASH},
    {"second status 23", {.status = {21, 23}}, 1, 0, UNEXPECTED_REPLY, ERASING_FLASH},
    {"second status 30", {.status = {21, 30}}, 1, 0, UNEXPECTED_REPLY, ERASING_FLASH},
    {"second status 29 is the modem's", {.status = {21, 29}}, 1, 0, BAD_VOLTAGE, ERASING_FLASH},
    {"second status 0 keeps its value", {.status = {21, 0}}, 1, 0, StatusCode(0), ERASING_FLASH},
    {"second status 31 keeps its value", {.status = {21, 31}}, 1, 0, StatusCode(31), ERASING_FLASH},
    {"second status 0x80 is negative", {.status = {21, 0x80}}, 1, 0, StatusCode(-128), ERASING_FLASH},
    // The first byte is shown as it is, whatever it reads as.
    {"first status 3", {.status = {3, 22}}, 1, 1, ERASE_COMPLETE, STOP_OK},
    {"fifth identification byte is the first status", {.ident = {0xE2, 13, 0, 7, 22}}, 1, 0, UNEXPECTED_REPLY,
     ERASE_COMPLETE},
    {"handshake failure", {.ident = {0xE2, 14, 0, 7}}, 1, 0, PLATFORM_MISMATCH, std::nullopt},
    {"silent after the command", {.status = {}}, 1, 0, NOT_RESPONDING, std::nullopt, 546},
    {"silent after the first status byte", {.status = {21}}, 1, 0, NOT_RESPONDING, ERASING_FLASH, 546},
};

class FindModem : public ProtocolTest, public testing::WithParamInterface<FindRow> {};

TEST_P(FindModem, StatusBytesDecideThePhase) {
  const FindRow &row = GetParam();
  const std::string shown = row.shown ? message_of(*row.shown) : "";
  RunFlags.verbose = row.verbose;
  script_handshake(modem_, row.modem);
  const uint64_t start = ticks();
  fwx_test::CapturedOutput captured_stdout;

  const bool result = find_modem(LoaderCommand, SELECT_LOADER_GUARD);

  const std::string printed = captured_stdout.text();
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(run_status, row.status);
  EXPECT_EQ(printed, "  Looking for modem...\n" + shown);
  EXPECT_GE(ticks() - start, row.min_ticks);
  EXPECT_LT(ticks() - start, row.min_ticks + 10);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindModem, testing::ValuesIn(kFindRows), RowName());

}  // namespace
}  // namespace fwx_test
