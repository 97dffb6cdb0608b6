// The DOS layer's text handling, compiled for the host: the output
// conversions and the splitting of the command tail.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/dos/command_tail.h"
#include "platform/dos/text_format.h"

namespace {

// Shared by collect and formatted: the output function receives a character and nothing else, so
// the text has to gather outside it.
std::string collected;

void collect(char c) { collected += c; }

// Clears the text first and returns a copy, so one call's result does not depend on another's.
std::string formatted(const char *format, ...) {
  collected.clear();
  va_list arguments;
  va_start(arguments, format);
  format_text(collect, format, arguments);
  va_end(arguments);
  return collected;
}

TEST(DosTextFormat, ConversionsTheTextsUse) {
  EXPECT_EQ(formatted("  COM Port   :%2d\n", 2), "  COM Port   : 2\n");
  EXPECT_EQ(formatted("%2d", 12), "12");
  // A width is a minimum: longer numbers are not cut.
  EXPECT_EQ(formatted("%2d", 123), "123");
  EXPECT_EQ(formatted("ERROR(%02d)", 4), "ERROR(04)");
  EXPECT_EQ(formatted("ERROR(%02d)", 30), "ERROR(30)");
  // The sign counts towards the width, so -5 already fills two places; with three, the zero goes
  // after the sign.
  EXPECT_EQ(formatted("%02d", -5), "-5");
  EXPECT_EQ(formatted("%03d", -5), "-05");
  EXPECT_EQ(formatted("%d", 0), "0");
  EXPECT_EQ(formatted("%d", -128), "-128");
  EXPECT_EQ(formatted("0x%3X", 0x2F8u), "0x2F8");
  EXPECT_EQ(formatted("0x%3X", 0x10u), "0x 10");
  EXPECT_EQ(formatted("0x%3X", 0xFFFFu), "0xFFFF");
  EXPECT_EQ(formatted("%ld bps", 115200L), "115200 bps");
  // The lowest 32-bit value, whose magnitude has no positive 32-bit counterpart. It is written as
  // a subtraction because 2147483648 does not fit a 32-bit long.
  EXPECT_EQ(formatted("%ld", -2147483647L - 1), "-2147483648");
  EXPECT_EQ(formatted("%s|%c|%%", "text", 'Y'), "text|Y|%");
  EXPECT_EQ(formatted("%c", 0xDB), "\xDB");
  // A lone percent sign at the end prints nothing.
  EXPECT_EQ(formatted("end%"), "end");
}

struct TailCase {
  const char *tail;
  std::vector<std::string> arguments;
};

TEST(DosCommandTail, SplitsAtBlanksAndKeepsQuotedBlanks) {
  // Quotes group without splitting, so x"y z"w is one argument; an empty pair still counts as one,
  // and an open quote runs to the end.
  const TailCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"/q", {"/q"}},
      {" /c=1\t/b=19200  /p ", {"/c=1", "/b=19200", "/p"}},
      {"\"a b\" c", {"a b", "c"}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"open to the end", {"open to the end"}},
      {"\"\" next", {"", "next"}},
  };
  for (const TailCase &c : cases) {
    // The splitter takes a writable buffer, so each tail is copied into a string that lives until
    // the comparison is done.
    std::string text = c.tail;
    const char *arguments[8];
    int count = split_command_tail(text.data(), arguments, 8);
    EXPECT_EQ(std::vector<std::string>(arguments, arguments + count), c.arguments) << "tail: " << c.tail;
  }
}

TEST(DosCommandTail, StopsAtCapacity) {
  std::string text = "a b c d";
  const char *arguments[2];
  // Further arguments are dropped, and a count equal to the capacity does not tell whether there
  // were more. ASSERT stops here on another count, before the pointers are read.
  ASSERT_EQ(split_command_tail(text.data(), arguments, 2), 2);
  EXPECT_STREQ(arguments[0], "a");
  EXPECT_STREQ(arguments[1], "b");
}

}  // namespace
