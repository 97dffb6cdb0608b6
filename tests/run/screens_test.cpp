// The settings screen, its question, the credits screen and the break handler,
// on the emulated PC's console and keyboard.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/machine.h"
#include "run/command_line.h"
#include "run/copyright.h"
#include "run/run_driver.h"
#include "run/settings.h"
#include "tests/support/captured_output.h"
#include "tests/support/case_name.h"
#include "tests/support/console_text.h"

namespace {

class Screens : public testing::Test {
 protected:
  void SetUp() override {
    machine_ = &pc::Machine::boot(pc::ClockMode::Virtual);
  }
  void type(const std::string &keys) {
    for (char c : keys) machine_->type_key(uint8_t(c));
  }
  std::string row_text(int row) const { return fwx_test::console_text(*machine_, row); }
  pc::Machine *machine_ = nullptr;
};

// The caller passes irq and base already padded: the IRQ fills two places, as in " 3", and the
// address at least three, so 0x10 appears as " 10" and 0xFFFF widens the field to four.
std::string settings_screen(const std::string &port_line, const std::string &irq, const std::string &base,
                            const std::string &rate) {
  return "\n\nCurrent Settings :\n\n" + port_line + "  IRQ Number :" + irq + "\n" + "  Base Addr  : 0x" + base +
         "\n" + "  Bit Rate   : " + rate + " bps\n\n" + "DOWNLOAD USING THESE SETTINGS? (Y/N) : \n";
}

// Each case of a table on the fixture above.
template <class Row>
class ScreensRow : public Screens, public testing::WithParamInterface<Row> {};

struct ScreenRow {
  const char *name;
  PortSettingsRecord settings;
  std::string expected;
};

const ScreenRow kScreenRows[] = {
    {"COM2", {2, 3, 0x2F8, 576, 2}, settings_screen("  COM Port   : 2\n", " 3", "2F8", "57600")},
    {"custom port", {5, 3, 0x3E8, 576, 2}, settings_screen("  COM Port   : CUSTOM\n", " 3", "3E8", "57600")},
    {"short address", {5, 7, 0x10, 96, 12}, settings_screen("  COM Port   : CUSTOM\n", " 7", " 10", "9600")},
    {"highest address", {5, 3, 0xFFFF, 1152, 1}, settings_screen("  COM Port   : CUSTOM\n", " 3", "FFFF", "115200")},
};

using SettingsScreen = ScreensRow<ScreenRow>;

TEST_P(SettingsScreen, LaysOutEachSetting) {
  PortSettings = GetParam().settings;
  type("y");
  fwx_test::CapturedOutput captured_stdout;
  StatusCode answer = confirm_settings();
  EXPECT_EQ(captured_stdout.text(), GetParam().expected);
  EXPECT_EQ(answer, SETTINGS_ACCEPTED);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsScreen, testing::ValuesIn(kScreenRows), fwx_test::RowName());

struct AnswerRow {
  const char *name;
  std::string keys;
  StatusCode answer;
  char echo;
};

const AnswerRow kAnswerRows[] = {
    {"y", "y", SETTINGS_ACCEPTED, 'Y'},
    {"Y upper case", "Y", SETTINGS_ACCEPTED, 'Y'},
    {"n", "n", ABORTED_BY_USER, 'N'},
    {"N upper case", "N", ABORTED_BY_USER, 'N'},
    {"other key then y", "x\ry", SETTINGS_ACCEPTED, 'Y'},
    {"other keys then n", "q 1\rn", ABORTED_BY_USER, 'N'},
};

using Question = ScreensRow<AnswerRow>;

TEST_P(Question, TakesOnlyYOrNAndEchoesItInUpperCase) {
  const AnswerRow &row = GetParam();
  type(row.keys);
  fwx_test::CapturedOutput captured_stdout;
  EXPECT_EQ(confirm_settings(), row.answer);
  captured_stdout.text();
  // Standard output is captured, so the echo is the only thing on the console.
  EXPECT_EQ(row_text(0), std::string(1, row.echo) + std::string(pc::kColumns - 1, ' '));
  EXPECT_FALSE(con_key_waiting());
}

INSTANTIATE_TEST_SUITE_P(Rows, Question, testing::ValuesIn(kAnswerRows), fwx_test::RowName());

TEST_F(Screens, QuestionAnswersNoWhenInputHasEnded) {
  machine_->end_of_key_input();
  fwx_test::CapturedOutput captured_stdout;
  EXPECT_EQ(confirm_settings(), ABORTED_BY_USER);
  captured_stdout.text();
}

TEST_F(Screens, BreakAtThePromptIsSwallowedAndTheQuestionKeepsWaiting) {
  break_handler(on_ctrl_break);
  int idle_calls = 0;
  machine_->set_idle_hook([&](line::Picos) {
    if (++idle_calls == 1) {
      machine_->type_key('z');
      machine_->type_ctrl_break();
    } else {
      machine_->type_key('y');
    }
  });
  fwx_test::CapturedOutput captured_stdout;
  EXPECT_EQ(confirm_settings(), SETTINGS_ACCEPTED);
  captured_stdout.text();
  EXPECT_GE(idle_calls, 2);
}

TEST_F(Screens, BreakHandlerEmptiesTheKeyBufferAndResumes) {
  // The loop below waits until a key has really reached the buffer; otherwise the buffer could be
  // empty before the handler ran, and the last check would prove nothing.
  type("abc");
  while (!con_key_waiting()) wait_pass();
  EXPECT_NE(on_ctrl_break(), 0);
  EXPECT_FALSE(con_key_waiting());
}

TEST_F(Screens, CreditsScreenShowsItsTextsInTheirColoursUntilAKey) {
  struct Text {
    int row, column;
    uint8_t attribute;
    std::string text;
  };
  const Text texts[] = {
      {1, 20, 0x5B, "Kelvane Modem Software Downloader"},
      {2, 33, 0x4F, " Version " FWX_VERSION " "},
      {4, 8, 0x0F, CopyrightNotice},
      {7, 8, 0x0E, "Design, Coding, and the ubiquitous question 'WHY'      : "},
      {9, 8, 0x02, "System level coding and the obligitory answer 'BECAUSE': "},
      {11, 8, 0x0C, "Middle Management, vision, and focus provided by       : "},
      {25, 2, 0x0F, "Hit any key..."},
  };
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attributes;
  machine_->set_idle_hook([&](line::Picos) {
    if (!rows.empty()) return;
    for (int r = 0; r < pc::kRows; ++r) {
      rows.push_back(row_text(r));
      std::vector<uint8_t> a;
      for (int c = 0; c < pc::kColumns; ++c) a.push_back(machine_->cell(c, r).attribute);
      attributes.push_back(a);
    }
    machine_->type_key('x');
  });
  std::string key = std::string(CreditsKey);
  std::string wrong_key = key;
  wrong_key[0] = 'x';
  EXPECT_EQ(show_credits(wrong_key.c_str()), STOP_OK);
  EXPECT_TRUE(rows.empty()) << "a wrong key shows nothing";

  key[0] = char(key[0] + 'a' - 'A');  // the option letter in lower case, then more characters
  EXPECT_EQ(show_credits((key + "ZZ").c_str()), STOP_OK);
  ASSERT_EQ(rows.size(), size_t(pc::kRows)) << "the screen waited for a key";
  for (const Text &t : texts) {
    EXPECT_EQ(rows[t.row - 1].substr(t.column - 1, t.text.size()), t.text) << "row " << t.row;
    for (size_t i = 0; i < t.text.size(); ++i) {
      ASSERT_EQ(attributes[t.row - 1][t.column - 1 + i], t.attribute) << "row " << t.row << " column " << i;
    }
  }
  // The three roles are followed by a name that fits its row, and the colons line up.
  for (int row : {7, 9, 11}) {
    EXPECT_EQ(rows[row - 1][7 + 55], ':');
    EXPECT_NE(rows[row - 1][7 + 57], ' ') << "row " << row;
    EXPECT_EQ(rows[row], std::string(pc::kColumns, ' ')) << "row " << row + 1;
  }
  // The key was consumed, and the screen is cleared in the normal colours.
  EXPECT_FALSE(con_key_waiting());
  EXPECT_EQ(machine_->attribute(), pc::kNormalAttribute);
  EXPECT_EQ(row_text(0), std::string(pc::kColumns, ' '));
  EXPECT_EQ(machine_->cell(0, 0).attribute, pc::kNormalAttribute);
}

}  // namespace
