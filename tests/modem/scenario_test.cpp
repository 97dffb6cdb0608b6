// The scenario text of FWX_MODEM and fwx-modem --scenario.
#include <gtest/gtest.h>

#include <functional>

#include "modem/scenario.h"

namespace {

using modem::parse_scenario;

// Each text is parsed on its own and judged by its predicate, which often also looks at a phase
// the text did not name. A bare key such as ident=5 sets both the loader and the code phase, while
// a prefix limits it: code.echo=0x52 leaves loader.echo at IdentQuery.
TEST(ScenarioParse, AcceptedTextsSetTheirPhases) {
  struct Case {
    const char *text;
    // The generic lambdas below capture nothing, so auto binds to the const Scenario and a
    // predicate can only inspect the result.
    std::function<bool(const modem::Scenario &)> holds;
  };
  // In the paired values the number before the @ is the byte or the tick count and the one after
  // it is the offset, in decimal or hex: 200@0x10 gives ticks 200 and after 16. A verdict has two
  // levels: an empty outer optional means the text set none, and a set outer with an empty inner
  // one means verdict=none was asked for.
  const Case cases[] = {
      {"", [](auto &s) { return s.loader.echo == IdentQuery && s.code.status2 == 22 && !s.code.verdict; }},
      {"answer=none", [](auto &s) { return !s.loader.answer && !s.code.answer; }},
      {"loader.echo=none", [](auto &s) { return !s.loader.echo && s.code.echo == IdentQuery; }},
      {"code.echo=0x52", [](auto &s) { return s.loader.echo == IdentQuery && s.code.echo == 0x52; }},
      {"country=0,platform=0x09,reserved=255",
       [](auto &s) { return s.code.country == 0 && s.loader.platform == 9 && s.code.reserved == 255; }},
      {"ident=5", [](auto &s) { return s.loader.ident == 5 && s.code.ident == 5; }},
      {"status1=0x80,code.status2=27",
       [](auto &s) { return s.loader.status1 == 0x80 && s.loader.status2 == 22 && s.code.status2 == 27; }},
      {"status2=none", [](auto &s) { return !s.loader.status2 && !s.code.status2; }},
      {"error=27@100", [](auto &s) { return s.code.error && s.code.error->byte == 27 && s.code.error->after == 100; }},
      {"code.xoff=200@0x10",
       [](auto &s) { return !s.loader.xoff && s.code.xoff && s.code.xoff->ticks == 200 && s.code.xoff->after == 16; }},
      {"loader.verdict=25,code.verdict=none",
       [](auto &s) { return s.loader.verdict == std::optional<uint8_t>(25) && s.code.verdict && !*s.code.verdict; }},
      {"flow=off", [](auto &s) { return !s.loader.flow && !s.code.flow; }},
      {"noise=500,seed=7", [](auto &s) { return s.code.noise_ppm == 500 && s.loader.seed == 7; }},
      {"chatter=40,pace=2.5", [](auto &s) { return s.code.chatter_ticks == 40 && s.loader.pace == 2.5; }},
      {"pace=1000", [](auto &s) { return s.code.pace == 1000; }},
      {"echo=none,echo=0x51", [](auto &s) { return s.loader.echo == 0x51; }},  // the last one holds
  };
  for (const Case &c : cases) {
    auto parsed = parse_scenario(c.text);
    // A failed parse ends the whole test here, since the predicate would have no valid scenario to
    // judge; a failed predicate lets the remaining cases run.
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error;
    EXPECT_TRUE(c.holds(parsed.scenario)) << c.text;
  }
}

TEST(ScenarioParse, RejectsWithAMessageNamingTheItem) {
  struct Case {
    const char *text;
    // The quotes are part of the searched text, so 'bogus' is not found in a message that names
    // 'code.bogus'.
    const char *named;  // what the message must mention
  };
  // Several cases sit just past a limit: 256 for a byte, 1000001 for noise, 1000.5 for a pace that
  // may reach 1000. A trailing or doubled comma leaves an empty item, which is refused although a
  // wholly empty text is accepted, and the space in '22 ' is not trimmed.
  const Case cases[] = {
      {"bogus=1", "'bogus'"},          {"code.bogus=1", "'code.bogus'"},   {"loader.=1", "'loader.'"},
      {"modem.echo=1", "'modem.echo'"}, {"echo", "'echo'"},               {"echo=", "for scenario key 'echo'"},
      {"echo=256", "'256'"},           {"echo=0x", "'0x'"},               {"echo=+5", "'+5'"},
      {"country=-1", "'-1'"},          {"ident=6", "'6'"},                {"error=27", "'27'"},
      {"error=x@1", "'x@1'"},          {"error=300@1", "'300@1'"},        {"xoff=1@", "'1@'"},
      {"verdict=maybe", "'maybe'"},    {"flow=no", "'no'"},               {"noise=1000001", "'1000001'"},
      {"pace=0", "'0'"},               {"pace=-1", "'-1'"},               {"pace=fast", "'fast'"},
      {"pace=1000.5", "up to 1000"},   {"pace=100000000000000000000000000000", "up to 1000"},
      {"echo=1,", "''"},               {"echo=1,,ident=2", "''"},         {"status2=22 ", "'22 '"},
  };
  for (const Case &c : cases) {
    auto parsed = parse_scenario(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error.find(c.named), std::string::npos) << c.text << " gave: " << parsed.error;
  }
}

}  // namespace
