// The text console model: writes at the cursor, teletype output, attributes.
#include <gtest/gtest.h>

#include <string>

#include "tests/pc/pc_test_support.h"
#include "tests/support/console_text.h"

namespace fwx_test {
namespace {

class ConsoleTest : public MachineTest {
 protected:
  // Row and column count from 0 here, as in cell(), while con_goto takes column and row from 1:
  // con_goto(79, 3) puts the cursor on cell (78, 2).
  std::string row_text(int row, int from, int count) { return console_text(machine(), row, from, count); }
};

// From column 78 of row 2, 'a' and 'b' fill the last two cells, 'c' wraps to column 0 of row 3 and
// the cursor rests after it, at column 1.
TEST_F(ConsoleTest, WriteAtTheCursorInTheCurrentAttributeAndWrap) {
  con_set_attribute(0x1E);
  con_goto(79, 3);  // 1-based
  con_write("abc");
  EXPECT_EQ(row_text(2, 78, 2), "ab");
  EXPECT_EQ(machine().cell(78, 2).attribute, 0x1E);
  EXPECT_EQ(machine().cell(0, 3).character, 'c');
  EXPECT_EQ(machine().cursor_column(), 1);
  EXPECT_EQ(machine().cursor_row(), 3);
}

// Setting the background keeps bit 7 and the low four bits: 0x8E keeps all of its own bits, and 5
// shifted to bits 4-6 adds 0x50, giving 0xDE. The clear then fills cells with that attribute and
// takes the cursor home.
TEST_F(ConsoleTest, AttributeBackgroundClearAndReset) {
  con_set_attribute(0x8E);
  con_set_background(0x05);
  EXPECT_EQ(machine().attribute(), 0xDE) << "background bits 4-6 only";
  con_goto(10, 10);
  con_clear();
  EXPECT_EQ(machine().cell(40, 20).attribute, 0xDE);
  EXPECT_EQ(machine().cell(40, 20).character, ' ');
  EXPECT_EQ(machine().cursor_column(), 0);
  EXPECT_EQ(machine().cursor_row(), 0);
  con_reset();
  EXPECT_EQ(machine().attribute(), pc::kNormalAttribute);
}

// The backspace only moves the cursor back to column 1, where X then overwrites b. Carriage return
// and line feed together lead to the start of row 1.
TEST_F(ConsoleTest, TeletypeOutputMovesOnControlsAndKeepsTheCellAttribute) {
  con_set_attribute(0x4F);
  con_clear();
  for (char c : std::string("ab\bX\r\nYZ")) con_put(c);
  EXPECT_EQ(row_text(0, 0, 2), "aX");
  EXPECT_EQ(row_text(1, 0, 2), "YZ");
  EXPECT_EQ(machine().cell(0, 1).attribute, 0x4F);
  EXPECT_EQ(machine().cursor_column(), 2);
}

// Row 25 is index 24, the last one, so the line feed moves the text up instead of the cursor down:
// "last" goes to row 23 and a blank row comes in below.
TEST_F(ConsoleTest, TeletypeScrollsAtTheBottom) {
  con_goto(1, 1);
  con_write("top");
  con_goto(1, 25);
  con_write("last");
  con_direct('\n');
  EXPECT_EQ(row_text(23, 0, 4), "last");
  EXPECT_EQ(row_text(24, 0, 4), "    ");
  EXPECT_NE(row_text(0, 0, 3), "top");
  EXPECT_EQ(machine().cursor_row(), 24);
}

TEST_F(ConsoleTest, CursorShape) {
  con_show_cursor(false);
  EXPECT_FALSE(machine().cursor_visible());
  con_show_cursor(true);
  EXPECT_TRUE(machine().cursor_visible());
}

struct CountingObserver : pc::ConsoleObserver {
  std::string teletype;
  int screen_changes = 0;
  void tty_output(uint8_t c) override { teletype += char(c); }
  void screen_changed() override { ++screen_changes; }
};

TEST_F(ConsoleTest, ObserverHearsTeletypeApartFromScreenChanges) {
  CountingObserver observer;
  machine().set_console_observer(&observer);
  con_put('Y');
  con_direct(char(0xDB));
  machine().tty_write('\n');
  EXPECT_EQ(observer.teletype, "Y\xDB\n");
  EXPECT_EQ(observer.screen_changes, 0);
  con_goto(5, 5);
  con_write("x");
  con_show_cursor(false);
  EXPECT_EQ(observer.screen_changes, 3);
  // The machine was given a pointer to a local object, so it has to be detached before the test
  // returns.
  machine().set_console_observer(nullptr);
}

}  // namespace
}  // namespace fwx_test
