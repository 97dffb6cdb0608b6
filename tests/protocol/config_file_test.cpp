#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/config_file.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/case_name.h"
#include "tests/support/run_program.h"

namespace fwx_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Expected whenever the file exists, even if it is empty or the run is quiet.
const std::string kMessages = "\nWAITING FOR MODEM TO RESET...\nNow running configuration file...\n\n";

Bytes bytes_of(const std::string &text) { return {text.begin(), text.end()}; }

class ConfigFile : public ProtocolTest {
 protected:
  // Each case runs in a fresh directory of its own.
  void SetUp() override {
    ProtocolTest::SetUp();
    RunFlags.honour_xon_xoff = 1;
    run_status = DOWNLOAD_OK;
    directory_ = scratch_directory();
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    leave_directory();
    ProtocolTest::TearDown();
  }
  void leave_directory() {
    if (directory_.empty()) return;
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(directory_);
    directory_.clear();
  }
  void write_file(const std::string &content) {
    std::ofstream(directory_ + "/klv.cfg", std::ios::binary) << content;
  }
  // Runs the file; returns what it printed.
  std::string run() {
    fwx_test::CapturedOutput captured_stdout;
    start_ = ticks();
    run_config_file();
    took_ = ticks() - start_;
    EXPECT_EQ(run_status, DOWNLOAD_OK);
    return captured_stdout.text();
  }
  // The tick count when the modem had received `count` bytes.
  uint64_t tick_of_byte(size_t count) const { return modem_.received().at(count - 1).at / kTickTime; }

  const std::filesystem::path home_ = std::filesystem::current_path();
  std::string directory_;
  uint64_t start_ = 0, took_ = 0;
};

TEST_F(ConfigFile, WithoutTheFileNothingHappens) {
  EXPECT_EQ(run(), "");
  EXPECT_EQ(took_, 0u);
  EXPECT_TRUE(modem_.received().empty());
}

struct PieceRow {
  const char *name;
  std::string content;
  std::string sent;
};

// A piece holds at most 79 characters. A line of exactly 79 leaves its newline behind, which goes
// out as an empty piece, hence the second carriage return. A line of 100 is split into 79 and 21.
const std::string x79(79, 'x'), y100(100, 'y');
const PieceRow kPieceRows[] = {
    {"empty file", "", ""},
    {"one line", "ATZ\n", "ATZ\r"},
    {"no newline at the end", "ATZ", "ATZ\r"},
    {"second line without a newline", "ATZ\nATI", "ATZ\rATI\r"},
    {"empty line", "\n", "\r"},
    {"CR LF line ends", "AT\r\nATI\r\n", "AT\rATI\r"},
    {"78 characters", x79.substr(0, 78) + "\n", x79.substr(0, 78) + "\r"},
    {"79 characters", x79 + "\n", x79 + "\r\r"},
    {"100 characters", y100 + "\n", y100.substr(0, 79) + "\r" + y100.substr(79) + "\r"},
    {"end-of-file mark", "ATZ\n\x1A" "ATI\n", "ATZ\r"},
};

// Each case of a table on the fixture above.
template <class Row>
class ConfigFileRow : public ConfigFile, public testing::WithParamInterface<Row> {};

using ConfigFilePiece = ConfigFileRow<PieceRow>;

TEST_P(ConfigFilePiece, GoesOutEndedByOneCarriageReturn) {
  write_file(GetParam().content);

  EXPECT_EQ(run(), kMessages);

  // The last bytes may still be queued when run() returns, so the line gets time to deliver them.
  run_bytes(12);
  EXPECT_EQ(received_from(0), bytes_of(GetParam().sent));
  // 72 ticks, about 4 seconds, is the wait for the modem's restart, and an empty file goes through
  // it too.
  EXPECT_GE(took_, 72u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConfigFilePiece, testing::ValuesIn(kPieceRows), RowName());

TEST_F(ConfigFile, QuietRunShowsEarlyBytesAndEveryReply) {
  RunFlags.verbose = 0;
  write_file("ATZ\nAT&Q\n");
  modem_.send(bytes_of("\r\nREADY\r\n"), kConfiguredRate, 20 * kTickTime);  // during the restart wait
  modem_.after(bytes_of("ATZ\r"), {{bytes_of("ATZ\r\r\nOK\r\n"), kConfiguredRate, 3 * kTickTime}});
  modem_.after(bytes_of("AT&Q\r"), {{bytes_of("AT&Q\r\r\nERROR\r\n"), kConfiguredRate, 3 * kTickTime}});

  EXPECT_EQ(run(), kMessages + "\r\nREADY\r\nATZ\r\r\nOK\r\nAT&Q\r\r\nERROR\r\n");
}

struct GapRow {
  const char *name;
  std::vector<Send> reply;         // to the first piece
  // With no reply the next piece follows after 9 ticks. Once a reply has begun, 18 quiet ticks end
  // it: a first byte at 5 and a second 16 later give 5 + 16 + 18 = 39, while a gap of 20 is too
  // long and gives 5 + 18 = 23.
  uint64_t second_piece_after;     // ticks from the first piece to the second
};

const GapRow kGapRows[] = {
    {"no reply", {}, 9},
    {"reply after 5 ticks", {{{'O', 'K'}, kConfiguredRate, 5 * kTickTime}}, 5 + 18},
    {"reply after 12 ticks is too late", {{{'O', 'K'}, kConfiguredRate, 12 * kTickTime}}, 9},
    {"gap of 16 ticks inside the reply",
     {{{'O'}, kConfiguredRate, 5 * kTickTime}, {{'K'}, kConfiguredRate, 16 * kTickTime}}, 5 + 16 + 18},
    {"gap of 20 ticks ends the reply",
     {{{'O'}, kConfiguredRate, 5 * kTickTime}, {{'K'}, kConfiguredRate, 20 * kTickTime}}, 5 + 18},
};

using ConfigFileReply = ConfigFileRow<GapRow>;

TEST_P(ConfigFileReply, EndsAfterItsQuietGap) {
  const GapRow &row = GetParam();
  write_file("A\nB\n");
  modem_.after({'A', '\r'}, row.reply);

  const std::string printed = run();

  ASSERT_EQ(modem_.received().size(), 4u);
  // Byte 2 is the carriage return after A and byte 3 is the B. Tick counts are rounded down, so
  // the distance may be off by one.
  const int64_t distance = int64_t(tick_of_byte(3)) - int64_t(tick_of_byte(2));
  EXPECT_NEAR(distance, int64_t(row.second_piece_after), 1);
  EXPECT_EQ(printed, kMessages + (row.reply.empty() ? "" : "OK"));  // late bytes show with B
}

INSTANTIATE_TEST_SUITE_P(Rows, ConfigFileReply, testing::ValuesIn(kGapRows), RowName());

TEST_F(ConfigFile, TransmitStallEndsTheFileSilently) {
  write_file(std::string(30, 'S') + "\nATI\n");
  // The XOFF comes after three of the 30 characters, so the first piece cannot be finished and ATI
  // must not go out at all.
  modem_.after_count(3, {{{XOFF}, kConfiguredRate}});

  EXPECT_EQ(run(), kMessages);

  // The restart wait, then what was left of the budget.
  EXPECT_NEAR(double(took_), 252, 1);
  run_bytes(12);
  const Bytes got = received_from(0);
  EXPECT_LT(got.size(), 30u);
  EXPECT_EQ(got, Bytes(got.size(), 'S'));
}

TEST_F(ConfigFile, EndlessReplyIsCutAfterThirtySeconds) {
  write_file("AT\nATI\n");
  std::vector<Send> chatter;
  // One byte per tick never leaves a gap of 18 ticks, so only the overall limit can end the reply.
  // 3000 of them outlast the restart wait and both limits, 72 + 2 * 546 = 1164 ticks.
  for (int i = 0; i < 3000; ++i) chatter.push_back({{'.'}, kConfiguredRate, kTickTime});
  modem_.after({'A', 'T', '\r'}, chatter);

  const std::string printed = run();

  // Each piece's echo gives up after 546 ticks; the next piece still goes out.
  ASSERT_EQ(modem_.received().size(), 7u);
  // 546 ticks are about 30 seconds at 18.2 ticks per second.
  EXPECT_NEAR(double(tick_of_byte(4) - tick_of_byte(3)), 546, 2);
  EXPECT_NEAR(double(took_), 72 + 2 * 546, 4);
  EXPECT_EQ(printed.substr(0, kMessages.size()), kMessages);
  EXPECT_EQ(printed.substr(kMessages.size()), std::string(printed.size() - kMessages.size(), '.'));
}

}  // namespace
}  // namespace fwx_test
