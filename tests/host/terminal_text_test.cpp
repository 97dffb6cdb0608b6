// Outside text shown on a terminal: what stays as it is and what is escaped.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/terminal_text.h"

namespace {

struct Shown {
  std::string text, shown;
};

TEST(TerminalText, KeepsPrintableTextAndEscapesWhatATerminalWouldActOn) {
  const Shown cases[] = {
      {"Kelvane 3.2 (2026-11) ~\\", "Kelvane 3.2 (2026-11) ~\\"},
      {"/tmp/x\x1B[2J", "/tmp/x\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\there\\r\\n"},
      {"\x7F\x07\x08", "\\x7F\\x07\\x08"},
      // UTF-8 letters stay; the C1 controls (CSI as U+009B) do not.
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA0", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA0"},
      {"\xC2\x9B" "2J \xC2\xA0", "\\xC2\\x9B2J \xC2\xA0"},
      // Bytes that are not well-formed UTF-8: a lone CSI, a cut sequence,
      // an overlong slash, a surrogate, beyond U+10FFFF.
      {"\x9B" "2J", "\\x9B2J"},
      {"\xE2\x82", "\\xE2\\x82"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const Shown &c : cases) EXPECT_EQ(host::terminal_text(c.text), c.shown) << c.shown;
}

TEST(TerminalText, ShownTextIsShownAsItStands) {
  const std::string once = host::terminal_text("\x1B]0;title\x07 \xFF");
  EXPECT_EQ(host::terminal_text(once), once);
}

}  // namespace
