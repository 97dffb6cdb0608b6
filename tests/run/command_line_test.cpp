// Each argument's result and what it leaves in the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/command_line.h"
#include "run/settings.h"
#include "tests/support/captured_output.h"

namespace {

// The port settings as plain integers, so that one comparison covers all five fields. A row
// therefore also fails when an option changes a field it should have left alone.
struct Settings {
  int com_port, irq, base_address, rate_hundreds, divisor;
  // A field added to the struct is compared without further work, but current() and the tables
  // must fill it in too, or it stays 0 there.
  bool operator==(const Settings &) const = default;
};

Settings current() {
  return {PortSettings.com_port, PortSettings.irq, PortSettings.base_address, PortSettings.rate_hundreds,
          PortSettings.divisor};
}

// googletest finds this through the namespace of Settings and uses it to print both sides of a
// failed comparison. The switch back to std::dec matters: without it a rate of 576 would be
// printed as 240.
std::ostream &operator<<(std::ostream &os, const Settings &s) {
  return os << "{com " << s.com_port << ", irq " << s.irq << ", base 0x" << std::hex << s.base_address
            << std::dec << ", rate " << s.rate_hundreds << ", divisor " << s.divisor << "}";
}

class CommandLine : public testing::Test {
 protected:
  void SetUp() override { reset_core(); }
  // Parses the arguments in order, stopping like the run does; returns the last result.
  int parse(const std::vector<std::string> &arguments) {
    fwx_test::CapturedOutput captured_stdout;
    int result = CONTINUE;
    for (const std::string &a : arguments) {
      result = parse_option(a.c_str());
      if (result != CONTINUE) break;
    }
    printed_ = captured_stdout.text();
    return result;
  }
  std::string printed_;
};

// The rate is kept in hundreds, 576 for 57600 bit/s, and the divisor is 115200 / 57600 = 2.
const Settings kDefaults = {2, 3, 0x2F8, 576, 2};

TEST_F(CommandLine, StartsWithCom2At57600) {
  EXPECT_EQ(current(), kDefaults);
  EXPECT_EQ(RunFlags.verbose, 1);
  EXPECT_EQ(RunFlags.skip_confirm, 0);
  EXPECT_EQ(RunFlags.honour_xon_xoff, 0);
  EXPECT_EQ(RunFlags.platform_ok, 0);
  EXPECT_EQ(RunFlags.country_ok, 0);
}

struct Case {
  std::vector<std::string> arguments;
  int result;
  Settings settings;
};

// Each row starts from kDefaults, and a failed option can still leave a change behind. /a stores
// the digits it has read before it reports a bad one, so 3g8 leaves 0x3. Five digits keep the low
// 16 bits, 12345 giving 0x2345, while 123456789 ends as 0xFFFF. /a also makes the port custom, 5,
// but unlike /i not when the equals sign is missing. /c looks at one digit, so 12 is COM1, and
// /b=110 passes as 115200 because both begin with 11.
const Case kCases[] = {
    {{}, CONTINUE, kDefaults},
    {{"c=1"}, BAD_PARAMETER, kDefaults},
    {{"/"}, BAD_PARAMETER, kDefaults},
    {{"/x"}, BAD_PARAMETER, kDefaults},
    {{"/1"}, BAD_PARAMETER, kDefaults},
    // /c
    {{"/c=1"}, CONTINUE, {1, 4, 0x3F8, 576, 2}},
    {{"/C=1"}, CONTINUE, {1, 4, 0x3F8, 576, 2}},
    {{"/c=2"}, CONTINUE, {2, 3, 0x2F8, 576, 2}},
    {{"/c=3"}, CONTINUE, {3, 4, 0x3E8, 576, 2}},
    {{"/c=4"}, CONTINUE, {4, 3, 0x2E8, 576, 2}},
    {{"/c=12"}, CONTINUE, {1, 4, 0x3F8, 576, 2}},
    {{"/c=0"}, BAD_COM_PORT, kDefaults},
    {{"/c=5"}, BAD_COM_PORT, kDefaults},
    {{"/c="}, BAD_COM_PORT, kDefaults},
    {{"/c"}, SYNTAX_C, kDefaults},
    {{"/c:1"}, SYNTAX_C, kDefaults},
    // /b: only the first two characters count
    {{"/b=9600"}, CONTINUE, {2, 3, 0x2F8, 96, 12}},
    {{"/b=19200"}, CONTINUE, {2, 3, 0x2F8, 192, 6}},
    {{"/b=38400"}, CONTINUE, {2, 3, 0x2F8, 384, 3}},
    {{"/b=57600"}, CONTINUE, kDefaults},
    {{"/b=57"}, CONTINUE, kDefaults},
    {{"/b=5799"}, CONTINUE, kDefaults},
    {{"/b=115200"}, CONTINUE, {2, 3, 0x2F8, 1152, 1}},
    {{"/B=1152"}, CONTINUE, {2, 3, 0x2F8, 1152, 1}},
    {{"/b=110"}, CONTINUE, {2, 3, 0x2F8, 1152, 1}},
    {{"/b=300"}, BAD_BIT_RATE, kDefaults},
    {{"/b=9"}, BAD_BIT_RATE, kDefaults},
    {{"/b="}, BAD_BIT_RATE, kDefaults},
    {{"/b"}, SYNTAX_B, kDefaults},
    {{"/b:96"}, SYNTAX_B, kDefaults},
    // /i always makes the port custom, even when it fails
    {{"/i=5"}, CONTINUE, {5, 5, 0x2F8, 576, 2}},
    {{"/I=2"}, CONTINUE, {5, 2, 0x2F8, 576, 2}},
    {{"/i=7"}, CONTINUE, {5, 7, 0x2F8, 576, 2}},
    {{"/i=6"}, BAD_IRQ, {5, 3, 0x2F8, 576, 2}},
    {{"/i="}, BAD_IRQ, {5, 3, 0x2F8, 576, 2}},
    {{"/i"}, SYNTAX_I, {5, 3, 0x2F8, 576, 2}},
    // /a
    {{"/a=3e8"}, CONTINUE, {5, 3, 0x3E8, 576, 2}},
    {{"/A=3E8"}, CONTINUE, {5, 3, 0x3E8, 576, 2}},
    {{"/a=12345"}, CONTINUE, {5, 3, 0x2345, 576, 2}},
    {{"/a=123456789"}, CONTINUE, {5, 3, 0xFFFF, 576, 2}},
    {{"/a="}, CONTINUE, {5, 3, 0x2F8, 576, 2}},
    {{"/a=0x3F8"}, NOT_HEX, {5, 3, 0x3F8, 576, 2}},
    {{"/a=3g8"}, NOT_HEX, {5, 3, 0x3, 576, 2}},
    {{"/a=3\xE9"}, NOT_HEX, {5, 3, 0x3, 576, 2}},
    {{"/a"}, SYNTAX_A, kDefaults},
    {{"/a:3e8"}, SYNTAX_A, kDefaults},
    // order: later options overwrite earlier ones field by field
    {{"/c=3", "/i=2"}, CONTINUE, {5, 2, 0x3E8, 576, 2}},
    {{"/i=2", "/c=3"}, CONTINUE, {3, 4, 0x3E8, 576, 2}},
    {{"/b=96", "/b=11"}, CONTINUE, {2, 3, 0x2F8, 1152, 1}},
    {{"/c=1", "/x", "/c=4"}, BAD_PARAMETER, {1, 4, 0x3F8, 576, 2}},
    // the credits letter: result 3 whether or not the key matched
    {{"/k"}, STOP_OK, kDefaults},
    {{"/kl"}, STOP_OK, kDefaults},
    {{"/kxy"}, STOP_OK, kDefaults},
    {{"/?", "/c=1"}, STOP_OK, kDefaults},
};

TEST_F(CommandLine, EachArgumentGivesItsResultAndSettings) {
  for (const Case &c : kCases) {
    reset_core();  // each row from the program-start state
    std::string joined;
    for (const std::string &a : c.arguments) joined += a + " ";
    EXPECT_EQ(parse(c.arguments), c.result) << joined;
    EXPECT_EQ(current(), c.settings) << joined;
  }
}

TEST_F(CommandLine, QuietAndSkipFlagsIgnoreWhatFollowsTheLetter) {
  for (const char *q : {"/q", "/Q", "/quiet"}) {
    reset_core();
    EXPECT_EQ(parse({q}), CONTINUE) << q;
    EXPECT_EQ(RunFlags.verbose, 0) << q;
  }
  for (const char *p : {"/p", "/P", "/please"}) {
    reset_core();
    EXPECT_EQ(parse({p}), CONTINUE) << p;
    EXPECT_EQ(RunFlags.skip_confirm, 1) << p;
  }
}

TEST_F(CommandLine, ParserPrintsNothingButTheUsageText) {
  // There is no reset between these arguments because only the printed text is checked, not the
  // settings they leave.
  for (const char *a : {"/x", "/c=9", "/a=zz", "/b", "/i=6", "/kzz", "/q"}) {
    parse({a});
    EXPECT_EQ(printed_, "") << a;
  }
  parse({"/?"});
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // text begins with the heading.
  EXPECT_EQ(printed_.rfind("Usage :\n\n", 0), 0u);
  EXPECT_NE(printed_.find("fwx /c=3 /i=2 <cr>\n\n"), std::string::npos);
}

TEST(CreditsKey, IsThreeUpperCaseLettersNotUsedByAnotherOption) {
  ASSERT_EQ(std::string(CreditsKey).size(), 3u);
  for (char c : std::string(CreditsKey)) EXPECT_TRUE(c >= 'A' && c <= 'Z');
  // An option is chosen by the letter after the slash, in either case, so the key's first letter
  // must differ from the letters already taken. The other two letters are free to repeat them.
  EXPECT_EQ(std::string("?ABCIPQ").find(CreditsKey[0]), std::string::npos);
}

}  // namespace
