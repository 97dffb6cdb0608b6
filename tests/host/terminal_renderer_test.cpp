// What the terminal receives for the console's output: code page 437 as
// Unicode, teletype output as plain text, positioned screens as ANSI.
#include "platform/host/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/cp437.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace {

class Renderer : public testing::Test {
 protected:
  Renderer()
      : machine_(pc::Machine::boot(pc::ClockMode::Virtual)),
        renderer_(machine_, [this](std::string_view text) { shown_ += text; }, true) {
    machine_.set_console_observer(&renderer_);
  }
  ~Renderer() override { machine_.set_console_observer(nullptr); }

  // What the terminal got for this text.
  std::string teletype(const std::string &text) {
    const size_t before = shown_.size();
    for (char c : text) machine_.tty_write(uint8_t(c));
    return shown_.substr(before);
  }

  pc::Machine &machine_;
  host::TerminalRenderer renderer_;
  std::string shown_;
};

TEST(Cp437, GlyphsAsUnicode) {
  const std::pair<uint8_t, const char *> cases[] = {
      {'A', "A"},  {0xB0, "░"}, {0xDB, "█"}, {0xC4, "─"},      {0x81, "ü"},
      {0xE1, "ß"}, {0x01, "☺"}, {0x7F, "⌂"}, {0xFF, "\u00a0"}, {0x00, " "},
  };
  for (auto [code, glyph] : cases) EXPECT_EQ(host::cp437_glyph(code), glyph) << int(code);
}

TEST_F(Renderer, TeletypeIsPlainTextWithTheProgressBarGlyphs) {
  // The terminal adds the carriage return of a line end itself.
  EXPECT_EQ(teletype("OK\r\n"), "OK\n");
  EXPECT_EQ(teletype("  \xB0\xB0\b\b\xDB"), "  ░░\b\b█");
  EXPECT_EQ(machine_.cursor_column(), 3);
}

TEST_F(Renderer, TeletypeFollowsTheBiosWhereATerminalWouldDiffer) {
  // A lone line feed keeps the column; column 80 wraps; BS stops at 0.
  EXPECT_EQ(teletype("ab\n"), "ab\n\x1b[3G");
  teletype("\r");
  const std::string wrapped = teletype(std::string(80, 'x'));
  // The return is written with the text that follows it.
  EXPECT_EQ(wrapped, "\r" + std::string(80, 'x') + "\n");
  EXPECT_EQ(teletype("\b"), "");
}

TEST(RendererLineEnds, OneCarriageReturnPerLineEndWhateverTheTerminalAdds) {
  struct Case {
    bool adds_return;
    const char *text;
    const char *shown;
  };
  const Case cases[] = {
      {true, "OK\r\n", "OK\n"},
      {false, "OK\r\n", "OK\r\n"},
      {true, "\r\n\r\n", "\n\n"},  // at column 0 nothing is owed
      {true, "ab\rc", "ab\rc"},         // a return before text is written before it
      {true, "ab\r\b", "ab"},           // BS at column 0 does not move
      {false, "ab\n", "ab\n\x1b[3G"},
  };
  for (const Case &c : cases) {
    pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
    std::string shown;
    host::TerminalRenderer renderer(machine, [&](std::string_view text) { shown += text; },
                                    c.adds_return);
    machine.set_console_observer(&renderer);
    for (const char *p = c.text; *p; ++p) machine.tty_write(uint8_t(*p));
    machine.set_console_observer(nullptr);
    EXPECT_EQ(shown, c.shown) << c.text << " adds_return=" << c.adds_return;
  }
}

TEST_F(Renderer, FinishEndsALineLeftOpenByBlocksDrawnForRedirectedOutput) {
  teletype("\xDB\xDB");
  shown_.clear();
  renderer_.finish();
  EXPECT_EQ(shown_, "\n");
  shown_.clear();
  renderer_.finish();
  EXPECT_EQ(shown_, "");
  teletype("done\r");
  shown_.clear();
  renderer_.finish();
  EXPECT_EQ(shown_, "\r");
}

TEST_F(Renderer, ClearedScreenIsMirroredWithPositionsAndColours) {
  teletype("fwx /?\r\n");
  con_set_attribute(0x07);
  shown_.clear();
  con_clear();
  EXPECT_EQ(shown_, "\x1b[0;37;40m\x1b[H\x1b[2J");
  shown_.clear();
  con_goto(20, 1);
  con_set_attribute(0x5B);
  con_write("Kel");
  // Light cyan on magenta at row 1, column 20.
  EXPECT_EQ(shown_, "\x1b[1;20H\x1b[0;96;45mKel");
  shown_.clear();
  con_set_attribute(0x8C);
  con_goto(2, 25);
  con_write("\xDB");
  EXPECT_EQ(shown_, "\x1b[25;2H\x1b[0;91;40;5m█");
  shown_.clear();
  // Teletype output on the mirrored screen lands where the model puts it.
  con_goto(1, 3);
  teletype(" OK");
  EXPECT_EQ(shown_, "\x1b[3;1H\x1b[3;2H\x1b[0;37;40mOK");
}

TEST_F(Renderer, PositionedWriteOnAFreshScreenStartsTheMirror) {
  // Clearing a screen that is still blank changes nothing; the first
  // positioned write is what shows the program took the screen.
  con_set_background(0);
  con_clear();
  EXPECT_EQ(shown_, "");
  con_goto(20, 1);
  con_write("Kel");
  EXPECT_EQ(shown_, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[1;20HKel");
}

TEST_F(Renderer, CursorShapeAndFinishRestoreTheTerminal) {
  shown_.clear();
  con_show_cursor(false);
  EXPECT_EQ(shown_, "\x1b[?25l");
  shown_.clear();
  renderer_.finish();
  EXPECT_EQ(shown_, "\x1b[?25h");
  con_show_cursor(true);
  teletype("x");
  con_clear();
  shown_.clear();
  renderer_.finish();
  EXPECT_EQ(shown_, "\x1b[0m");
}

}  // namespace
