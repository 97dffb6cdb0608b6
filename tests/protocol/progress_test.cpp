// The progress bar of the modem-code transmission, over the carried image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "images/images.h"
#include "platform/pc/machine.h"
#include "protocol/transmission.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/captured_output.h"
#include "tests/support/console_text.h"

namespace fwx_test {
namespace {

const uint8_t kFullBlock = 0xDB;

uint32_t modem_code_length() {
  uint32_t total = 0;
  for (uint16_t length : ImageChunkTable.length) total += length;
  return total;
}

int blocks_on_console(const pc::Machine &machine) {
  int count = 0;
  for (int row = 0; row < pc::kRows; ++row) {
    for (int column = 0; column < pc::kColumns; ++column) count += machine.cell(column, row).character == kFullBlock;
  }
  return count;
}

// Standard output on a terminal for as long as it lives.
class StdoutOnTerminal {
 public:
  StdoutOnTerminal() {
    fflush(stdout);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    saved_ = dup(STDOUT_FILENO);
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
  }
  ~StdoutOnTerminal() {
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(master_);
  }

 private:
  int master_ = -1;
  int saved_ = -1;
};

// Counts the blocks on the console as each image byte reaches the modem.
class BlockWatch : public ModemScript {
 public:
  explicit BlockWatch(const pc::Machine &machine) : machine_(machine) {}
  void receive(uint8_t byte, uint32_t rate, line::Picos at) override {
    ModemScript::receive(byte, rate, at);
    blocks_at_.push_back(blocks_on_console(machine_));
  }
  const std::vector<int> &blocks_at() const { return blocks_at_; }

 private:
  const pc::Machine &machine_;
  std::vector<int> blocks_at_;
};

using ModemCode = ProtocolTest;

// The interval leaves a tail of at least 50 bytes after the last block: the
// carried modem code holds 50 whole intervals, not 51.
TEST_F(ModemCode, BlocksComeEveryIntervalAndStopAtFifty) {
  const uint32_t interval = (modem_code_length() - 50) / 50;
  ASSERT_LE(50 * interval, modem_code_length());
  ASSERT_GT(51 * interval, modem_code_length());
  BlockWatch watch(machine());
  watch.after_count(modem_code_length(), {{{20}, kConfiguredRate}});
  machine().attach_line(&watch);
  fwx_test::CapturedOutput captured_stdout;

  EXPECT_TRUE(transmit_modem_code());

  // Redirected output keeps the log free of shades and backspaces.
  EXPECT_EQ(captured_stdout.text(), "  Transmitting Modem Code...\n\n  Modem Calculating CRC...\n");
  EXPECT_EQ(run_status, DOWNLOAD_OK);
  EXPECT_EQ(blocks_on_console(machine()), 50);
  const std::vector<int> &blocks = watch.blocks_at();
  ASSERT_EQ(blocks.size(), modem_code_length());
  // A block is written as its byte is taken; between that byte and the one
  // arriving at the modem stand at most 11 queued, one in THR and one shifting.
  for (uint32_t n = 1; n <= blocks.size(); ++n) {
    const int at_least = std::min<uint32_t>(n / interval, 50);
    const int at_most = std::min<uint32_t>((n + 14) / interval, 50);
    ASSERT_GE(blocks[n - 1], at_least) << "byte " << n;
    ASSERT_LE(blocks[n - 1], at_most) << "byte " << n;
  }
}

TEST_F(ModemCode, BarOnTheConsoleIsFilledCellByCell) {
  modem_.after_count(modem_code_length(), {{{20}, kConfiguredRate}});
  bool result;
  {
    StdoutOnTerminal terminal;
    result = transmit_modem_code();
  }
  EXPECT_TRUE(result);
  const int bar_row = machine().cursor_row() - 2;  // the CRC line, then its line break
  ASSERT_GE(bar_row, 0);
  EXPECT_EQ(console_text(machine(), bar_row, 0, 53), "  " + std::string(50, char(kFullBlock)) + " ");
  EXPECT_EQ(console_text(machine(), bar_row + 1, 0, 26), "  Modem Calculating CRC...");
  EXPECT_FALSE(machine().cursor_visible());
}

TEST_F(ModemCode, LoaderDrawsNoBlocks) {
  modem_.after_count(LoaderImageLength, {{{20}, kConfiguredRate}});
  bool result;
  {
    StdoutOnTerminal terminal;
    result = transmit_loader();
  }
  EXPECT_TRUE(result);
  EXPECT_EQ(blocks_on_console(machine()), 0);
}

TEST_F(ModemCode, QuietRunDrawsNothing) {
  RunFlags.verbose = 0;
  modem_.after_count(modem_code_length(), {{{25}, kConfiguredRate}});
  fwx_test::CapturedOutput captured_stdout;

  EXPECT_FALSE(transmit_modem_code());

  EXPECT_EQ(captured_stdout.text(), "");
  EXPECT_EQ(run_status, BAD_CRC);
  EXPECT_EQ(blocks_on_console(machine()), 0);
  EXPECT_TRUE(machine().cursor_visible());
  EXPECT_EQ(received_from(0).size(), modem_code_length());
}

}  // namespace
}  // namespace fwx_test

// A package's modem code may be of any size from 6 bytes up: the bar never
// gets more than its 50 cells, and 50 blocks wherever some interval gives
// them (found here by trying every one).
TEST(ProgressInterval, FiftyBlocksWhereverAnIntervalGivesThemAndNeverMore) {
  for (uint32_t total : {6u, 49u, 60u, 100u, 101u, 2550u, 2601u, 5000u, 5099u, 5100u, 250000u, 393210u}) {
    const uint32_t interval = progress_interval(total);
    ASSERT_GE(interval, 1u) << total;
    bool fifty_possible = false;
    for (uint32_t each = 1; each <= total && !fifty_possible; ++each) fifty_possible = total / each == 50;
    if (fifty_possible) {
      EXPECT_EQ(total / interval, 50u) << total;
    } else {
      EXPECT_LT(total / interval, 50u) << total;
    }
  }
}
