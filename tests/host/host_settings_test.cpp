// fwx's environment: what it accepts and what stops it before it starts.
#include "programs/fwx/host_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// What one call of read_host_settings gave: ok is its return value, and the tests look at error
// only after a refusal or to explain a failed check.
struct Read {
  bool ok;
  host::HostSettings settings;
  std::string error;
};

Read read(const std::map<std::string, std::string> &variables) {
  Read result{};
  result.ok = host::read_host_settings(
      [&](const char *name) -> const char * {
        // A name missing from the map gives nullptr, as getenv does for an unset variable, so
        // unset and empty stay distinct. The pointer leads into the map's own string and is valid
        // as long as the map is.
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
      },
      result.settings, result.error);
  return result;
}

TEST(HostSettings, DefaultsAreTheSimulatedModemOnTheRealClock) {
  const Read r = read({});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.settings.simulated_line());
  EXPECT_EQ(r.settings.clock, pc::ClockMode::Real);
  EXPECT_EQ(r.settings.uarts.size(), pc::standard_com_ports().size());
  EXPECT_TRUE(r.settings.report_path.empty());
}

TEST(HostSettings, RealLinesTakeOnlyTheRealClock) {
  for (const char *line : {"/dev/ttyUSB0", "tcp:127.0.0.1:7000"}) {
    // With a real line the FWX_MODEM text must not stop the start, even though the last test has
    // bad values of it refused when no line is named.
    Read r = read({{"FWX_LINE", line}, {"FWX_MODEM", "bogus"}});
    ASSERT_TRUE(r.ok) << line;
    EXPECT_EQ(r.settings.line, line);
    EXPECT_EQ(r.settings.clock, pc::ClockMode::Real) << line;
    EXPECT_TRUE(read({{"FWX_CLOCK", "real"}, {"FWX_LINE", line}}).ok) << line;
    r = read({{"FWX_CLOCK", "virtual"}, {"FWX_LINE", line}});
    EXPECT_FALSE(r.ok) << line;
    EXPECT_NE(r.error.find("FWX_CLOCK=virtual"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(line), std::string::npos) << r.error;
  }
  EXPECT_EQ(read({{"FWX_CLOCK", "virtual"}}).settings.clock, pc::ClockMode::Virtual);
}

TEST(HostSettings, CustomUartJoinsOrReplacesAStandardPlacement) {
  Read r = read({{"FWX_UART", "0x2A0,5"}});
  ASSERT_TRUE(r.ok) << r.error;
  // 0x2A0 is no standard base, so the entry is added behind the four standard ones.
  EXPECT_EQ(r.settings.uarts.size(), 5u);
  EXPECT_EQ(r.settings.uarts.back().base, 0x2A0);
  EXPECT_EQ(r.settings.uarts.back().irq, 5);
  r = read({{"FWX_UART", "0x3F8,7"}});
  ASSERT_TRUE(r.ok) << r.error;
  // 0x3F8 is the base of COM1, so the count stays at four and the replacement, with interrupt 7,
  // is found at the back.
  EXPECT_EQ(r.settings.uarts.size(), 4u);
  EXPECT_EQ(r.settings.uarts.back().irq, 7);
}

TEST(HostSettings, ValuesItCannotUseAreRefusedByName) {
  const std::pair<std::map<std::string, std::string>, const char *> cases[] = {
      {{{"FWX_CLOCK", "fast"}}, "FWX_CLOCK"},
      {{{"FWX_UART", "0x2A0"}}, "FWX_UART"},
      {{{"FWX_UART", "0x2A0,9"}}, "FWX_UART"},
      {{{"FWX_UART", "zz,3"}}, "FWX_UART"},
      {{{"FWX_UART", "0x2A0,3x"}}, "FWX_UART"},
      {{{"FWX_MODEM", "no_such_key=1"}}, "FWX_MODEM"},
      {{{"FWX_MODEM", "verdict=banana"}}, "FWX_MODEM"},
  };
  for (const auto &[variables, name] : cases) {
    const Read r = read(variables);
    // Every case sets a single variable, so the first entry's value identifies the case.
    EXPECT_FALSE(r.ok) << variables.begin()->second;
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
  }
}

}  // namespace
