// The conversions the core's texts use, and text files read the DOS way.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/captured_output.h"
#include "tests/support/run_program.h"

namespace {

// The capture must exist before out_format() runs and is read while still in scope, so each call
// sees its own text alone.
template <typename... Arguments>
std::string printed(const char *format, Arguments... arguments) {
  fwx_test::CapturedOutput captured_stdout;
  out_format(format, arguments...);
  return captured_stdout.text();
}

TEST(StandardOutput, ConversionsOfTheSettingsScreenAndMessages) {
  EXPECT_EQ(printed("  COM Port   :%2d\n", 2), "  COM Port   : 2\n");
  EXPECT_EQ(printed("%2d", 12), "12");
  EXPECT_EQ(printed("ERROR(%02d)", 4), "ERROR(04)");
  EXPECT_EQ(printed("ERROR(%02d)", 29), "ERROR(29)");
  // The width is a minimum: 0x10 is padded with a space after the prefix, while 0xFFFF keeps all
  // four digits.
  EXPECT_EQ(printed("0x%3X", 0x10u), "0x 10");
  EXPECT_EQ(printed("0x%3X", 0x2F8u), "0x2F8");
  EXPECT_EQ(printed("0x%3X", 0xFFFFu), "0xFFFF");
  EXPECT_EQ(printed("%ld bps", 115200L), "115200 bps");
  EXPECT_EQ(printed("%d", -1), "-1");
  EXPECT_EQ(printed("%s|%c|%%", "text", 'Y'), "text|Y|%");
}

TEST(StandardOutput, LinesAndCharactersArePlainBytesWhenRedirected) {
  fwx_test::CapturedOutput captured_stdout;
  out_line("  Looking for modem...");
  // Unlike out_line(), out_char() adds no line end, so the one after the backspace comes from the
  // empty out_line().
  out_char('\xB0');
  out_char('\b');
  out_line("");
  EXPECT_EQ(captured_stdout.text(), "  Looking for modem...\n\xB0\b\n");
}

std::vector<std::string> pieces(const std::string &contents, size_t size = 80) {
  const std::string path = fwx_test::scratch_directory() + "/klv.cfg";
  // The temporary stream is closed at the end of this statement, so the contents are on disk
  // before the file is opened. Binary mode keeps \r and \x1A as given.
  std::ofstream(path, std::ios::binary) << contents;
  const TextFile file = file_open_text(path.c_str());
  EXPECT_GE(file, 0);
  std::vector<std::string> read;
  // Filled with 'x' so that, even for an empty file, the final check proves that the read wrote
  // the terminator.
  std::vector<char> buffer(size, 'x');
  while (size_t count = file_read_line(file, buffer.data(), size)) {
    EXPECT_EQ(count, std::string(buffer.data()).size());
    read.emplace_back(buffer.data());
  }
  EXPECT_EQ(buffer[0], '\0');  // the read at the end leaves an empty string
  file_close(file);
  return read;
}

TEST(TextFile, ReadsBoundedPiecesWithCarriageReturnsDropped) {
  const std::string line79(79, 'a');
  const std::string line100 = std::string(79, 'b') + std::string(21, 'c');
  struct Case {
    std::string contents;
    std::vector<std::string> expected;
  };
  // With 80 bytes, a piece holds 79 characters and a terminator: 78 and a line feed fit together,
  // but after 79 the line feed comes as its own piece. \x1A ends the text wherever it stands. Its
  // literals are split because the A that follows would be read as another hex digit.
  const Case cases[] = {
      {"", {}},
      {"ATZ\n", {"ATZ\n"}},
      {"AT\r\nATZ\r\n", {"AT\n", "ATZ\n"}},
      {"\n\nATI", {"\n", "\n", "ATI"}},
      {"AT\x1A"
       "ATZ\n",
       {"AT"}},
      {"\x1A"
       "AT\n",
       {}},
      {line79 + "\n", {line79, "\n"}},
      {line100 + "\n", {std::string(79, 'b'), std::string(21, 'c') + "\n"}},
      {std::string(78, 'd') + "\n", {std::string(78, 'd') + "\n"}},
  };
  for (const Case &c : cases) EXPECT_EQ(pieces(c.contents), c.expected) << c.contents;
}

TEST(TextFile, MissingFilesAndClosedHandlesReadNothing) {
  EXPECT_LT(file_open_text((fwx_test::scratch_directory() + "/klv.cfg").c_str()), 0);
  // The old text shows that a failed read still empties the buffer.
  char buffer[80] = "stale";
  EXPECT_EQ(file_read_line(-1, buffer, sizeof buffer), 0u);
  EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
