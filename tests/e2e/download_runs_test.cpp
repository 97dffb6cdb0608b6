// Whole runs of fwx against the simulated modem, the way a batch file sees
// them: standard output, exit code, and the PC left as it was found.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "images/image_data.h"
#include "tests/support/run_program.h"

namespace {

using fwx_test::ProgramOptions;
using fwx_test::ProgramRun;

const std::string L = "  Looking for modem...\n";
const std::string W = "  Waiting for modem to reset...\n";
const std::string OK = "  Modem reports successful download!\n";
const std::string kUnknown = "  ERROR(31) Unknown message encountered\n\n";
const std::string kConfigStart = "\nWAITING FOR MODEM TO RESET...\nNow running configuration file...\n\n";

std::string error(int code, const std::string &text) {
  char number[4];
  std::snprintf(number, sizeof number, "%02d", code);
  return "  ERROR(" + std::string(number) + ") " + text + "\n";
}

struct Outcome {
  ProgramRun run;
  std::map<std::string, std::string> report;  // FWX_PC_REPORT, key by key
};

// Runs fwx in a scratch directory, with klv.cfg holding `config` if given.
Outcome run_fwx(const std::vector<std::string> &arguments, const std::string &scenario,
                const std::optional<std::string> &config = std::nullopt,
                const std::map<std::string, std::string> &environment = {}) {
  const std::string directory = fwx_test::scratch_directory();
  if (config) std::ofstream(directory + "/klv.cfg", std::ios::binary) << *config;
  std::map<std::string, std::string> settings = {{"FWX_MODEM", scenario}, {"FWX_PC_REPORT", "report"}};
  settings.insert(environment.begin(), environment.end());
  const ProgramOptions options = fwx_test::virtual_fwx_options(settings, directory);
  Outcome outcome{fwx_test::run_program(FWX_PROGRAM, arguments, options), {}};
  std::ifstream report(directory + "/report");
  for (std::string line; std::getline(report, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) outcome.report[line.substr(0, equals)] = line.substr(equals + 1);
  }
  std::filesystem::remove_all(directory);
  return outcome;
}

// Every vector and the 8259 mask at exit as they were at boot.
void expect_pc_restored(const Outcome &outcome, const std::string &name) {
  int compared = 0;
  for (const auto &[key, value] : outcome.report) {
    if (key.rfind("boot.", 0) != 0) continue;
    const std::string at_exit = "exit." + key.substr(5);
    ASSERT_TRUE(outcome.report.count(at_exit)) << name << ": " << at_exit;
    EXPECT_EQ(outcome.report.at(at_exit), value) << name << ": " << key;
    ++compared;
  }
  EXPECT_GE(compared, 5) << name << ": vectors 08 09 0B 1C and the mask";
  EXPECT_TRUE(outcome.report.count("boot.vector.0B") && outcome.report.count("boot.pic_mask")) << name;
}

// Where a fault falls in an image: counted from its end where the place
// matters there, so that the rows hold for any firmware package.
size_t modem_code_size() {
  size_t total = 0;
  for (uint16_t length : ImageChunkTable.length) total += length;
  return total;
}
std::string before_end(const char *key, size_t size, size_t bytes) {
  return std::string(key) + "@" + std::to_string(size - bytes);
}
std::string code_error(const char *byte, size_t before) {
  return before_end((std::string("code.error=") + byte).c_str(), modem_code_size(), before);
}
std::string loader_error(const char *byte, size_t before) {
  return before_end((std::string("loader.error=") + byte).c_str(), LoaderImageLength, before);
}

struct Row {
  std::string scenario;
  std::string output;  // of a quiet run
  int exit_code;
};

const std::vector<Row> kQuietRows = {
    {"", L + W + L + OK, 0},
    {"flow=off", L + W + L + OK, 0},
    // the first handshake
    {"answer=none", L + error(15, "Handshake failed"), 15},
    {"echo=none", L + error(15, "Handshake failed"), 15},
    {"echo=82", L + error(15, "Handshake failed"), 15},
    {"platform=14", L + error(16, "Modem platform not compatible with FWX"), 16},
    {"country=1", L + error(18, "Modem target country not compatible with FWX"), 18},
    {"platform=14,country=1", L + error(16, "Modem platform not compatible with FWX"), 16},
    {"country=0,platform=9", L + W + L + OK, 0},
    {"reserved=1", L + error(15, "Handshake failed"), 15},
    {"ident=2", L + error(15, "Handshake failed"), 15},
    {"ident=0", L + error(16, "Modem platform not compatible with FWX"), 16},
    // the fifth identification byte is taken as the first status byte
    {"ident=5", L + "  Erasing *FLASH* memory\n", 21},
    {"status2=27", L + error(27, "Modem reports block erase error"), 27},
    {"status2=255", L + kUnknown, 255},
    {"status2=none", L + error(13, "Modem not responding"), 13},
    {"status2=20", L + kUnknown, 32},
    {"code.status2=20", L + W + L + kUnknown, 32},
    // the second handshake: the flags of the first carry platform and country
    {"code.platform=14,code.country=1", L + W + L + OK, 0},
    {"code.reserved=1", L + W + L + error(15, "Handshake failed"), 15},
    {"code.answer=none", L + W + L + error(15, "Handshake failed"), 15},
    {"code.status2=28", L + W + L + error(28, "Modem reports write error"), 28},
    // streams and verdicts
    {"loader.error=24@100", L + error(24, "Modem reports bad line checksum"), 24},
    {"loader.verdict=25", L + error(25, "Modem reports bad CRC"), 25},
    {"loader.verdict=none", L + error(13, "Modem not responding"), 13},
    {"code.error=29@" + std::to_string(modem_code_size() / 2), L + W + L + error(29, "Modem reports bad programming voltage"), 29},
    // a byte in mid-stream that is no modem error code: never a status text
    {"code.error=65@5000", L + W + L + kUnknown, 32},
    {"code.error=0@" + std::to_string(modem_code_size() / 3), L + W + L + kUnknown, 32},
    {"code.error=1@5000", L + W + L + kUnknown, 32},
    {"code.error=3@5000", L + W + L + kUnknown, 32},
    {"code.error=7@5000", L + W + L + kUnknown, 32},
    {"code.error=14@5000", L + W + L + kUnknown, 32},
    {"code.error=22@5000", L + W + L + kUnknown, 32},
    // a 20 before the whole image is on the line cannot be a verdict on it
    {"code.error=20@5000", L + W + L + kUnknown, 32},
    {code_error("20", 12), L + W + L + kUnknown, 32},
    {code_error("20", 6), L + W + L + kUnknown, 32},
    {code_error("20", 1), L + W + L + kUnknown, 32},
    {loader_error("20", 5), L + kUnknown, 32},
    {loader_error("20", 1), L + kUnknown, 32},
    {code_error("27", 4), L + W + L + error(27, "Modem reports block erase error"), 27},
    {"code.verdict=231", L + W + L + kUnknown, 231},
    // a verdict is 20 or the modem's error code: never a progress or phase text
    {"code.verdict=3", L + W + L + kUnknown, 32},
    {"code.verdict=22", L + W + L + kUnknown, 32},
    {"loader.verdict=14", L + kUnknown, 32},
    {"loader.verdict=1", L + kUnknown, 32},
    {"code.verdict=30", L + W + L + kUnknown, 32},
    // a verdict of 0 must not read as success to a batch file
    {"code.verdict=0", L + W + L + kUnknown, 31},
    {"code.verdict=none", L + W + L + error(13, "Modem not responding"), 13},
    {"code.xoff=100@1000", L + W + L + OK, 0},
    {"code.xoff=200@1000", L + W + L + error(13, "Modem not responding"), 13},
    {"loader.xoff=200@10", L + error(13, "Modem not responding"), 13},
};

TEST(DownloadRuns, QuietRunsPrintTheirLinesAndExitWithTheirCode) {
  for (const Row &row : kQuietRows) {
    const Outcome outcome = run_fwx({"/q"}, row.scenario);
    EXPECT_EQ(outcome.run.output, row.output) << row.scenario;
    EXPECT_EQ(outcome.run.exit_code, row.exit_code) << row.scenario;
    EXPECT_EQ(outcome.run.errors, "") << row.scenario;
    expect_pc_restored(outcome, row.scenario);
    if (row.exit_code == 0) {
      EXPECT_EQ(outcome.report.at("modem.flash_matches"), "1") << row.scenario;
    }
  }
}

// The 8259 mask as found, also for IRQ 2, the cascade input that the usage
// text's own example names.
TEST(DownloadRuns, InterruptMaskIsLeftAsFound) {
  const std::string fifteen = L + error(15, "Handshake failed");
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string output;
    int exit_code;
  } rows[] = {
      {{"/q", "/c=3", "/i=2"}, {{"FWX_UART", "0x3E8,2"}}, L + W + L + OK, 0},
      {{"/q", "/c=3", "/i=2"}, {}, L + W + L + OK, 0},  // the described UART is the one wired
      {{"/q", "/c=3", "/i=2"}, {{"FWX_UART", "0x3E8,4"}}, fifteen, 15},  // wired wrongly: no answer
      {{"/q", "/c=1"}, {}, L + W + L + OK, 0},
  };
  for (const auto &row : rows) {
    std::string name;
    for (const std::string &argument : row.arguments) name += argument + " ";
    for (const auto &[key, value] : row.environment) name += key + "=" + value;
    const Outcome outcome = run_fwx(row.arguments, "", std::nullopt, row.environment);
    EXPECT_EQ(outcome.run.output, row.output) << name;
    EXPECT_EQ(outcome.run.exit_code, row.exit_code) << name;
    expect_pc_restored(outcome, name);
  }
}

TEST(DownloadRuns, VerboseRunShowsEveryPhase) {
  const Outcome outcome = run_fwx({"/p", "/c=1", "/b=19200"}, "");
  const std::string phases = L + "  Erasing *FLASH* memory\n" +
                             "  Transmitting Loader...\n"
                             "  Modem Calculating CRC...\n" +
                             W + L + "  Erasing *FLASH* memory\n" +
                             "  Transmitting Modem Code...\n"
                             "\n  Modem Calculating CRC...\n"
                             "\n" +
                             OK;
  const std::string &output = outcome.run.output;
  const std::string validated = "Validation sequence passed!\n";
  ASSERT_NE(output.find(validated), std::string::npos) << output;
  EXPECT_EQ(output.substr(output.find(validated) + validated.size()), phases);
  EXPECT_EQ(outcome.run.exit_code, 0);
  EXPECT_EQ(outcome.report.at("modem.flash_matches"), "1");
  expect_pc_restored(outcome, "verbose");
}

TEST(DownloadRuns, VerboseFailureStillEndsWithTheEmptyLine) {
  const Outcome outcome = run_fwx({"/p"}, "answer=none");
  const std::string tail = L + "\n" + error(15, "Handshake failed");
  ASSERT_GE(outcome.run.output.size(), tail.size());
  EXPECT_EQ(outcome.run.output.substr(outcome.run.output.size() - tail.size()), tail);
  EXPECT_EQ(outcome.run.exit_code, 15);
}

TEST(DownloadRuns, ConfigurationFileLinesAreAnsweredAndShown) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"ATZ\n", "ATZ\r\r\nOK\r\n"},
      {"ATZ\r\nFOO\r\nAT&F", "ATZ\r\r\nOK\r\nFOO\r\r\nERROR\r\nAT&F\r\r\nOK\r\n"},
      {"\n", "\r"},
  };
  for (const auto &[config, replies] : rows) {
    const Outcome outcome = run_fwx({"/q"}, "", config);
    EXPECT_EQ(outcome.run.output, L + W + L + kConfigStart + replies + OK) << config;
    EXPECT_EQ(outcome.run.exit_code, 0) << config;
    expect_pc_restored(outcome, config);
  }
}

TEST(DownloadRuns, NoConfigurationFileRunAfterAFailure) {
  const Outcome outcome = run_fwx({"/q"}, "code.verdict=25", "ATZ\n");
  EXPECT_EQ(outcome.run.output, L + W + L + error(25, "Modem reports bad CRC"));
  EXPECT_EQ(outcome.run.exit_code, 25);
}

TEST(DownloadRuns, ChatteringModemCannotHoldTheRun) {
  // RING every tick for two minutes after each answer; each echo gives up after 30 s.
  const Outcome outcome = run_fwx({"/q"}, "chatter=2200", "ATZ\nATI\n");
  const std::string &output = outcome.run.output;
  const std::string head = L + W + L + kConfigStart + "ATZ\r\r\nOK\r\n";
  ASSERT_GE(output.size(), head.size() + OK.size());
  EXPECT_EQ(output.substr(0, head.size()), head);
  // The second line went out after the first echo was cut; the chatter mixes with its echo.
  EXPECT_NE(output.find("ATI\r\n"), std::string::npos);
  EXPECT_EQ(output.substr(output.size() - OK.size()), OK);
  // One RING per tick, over two echoes of 546 ticks each.
  size_t rings = 0;
  for (size_t at = output.find("RING"); at != std::string::npos; at = output.find("RING", at + 1)) ++rings;
  EXPECT_NEAR(double(rings), 2 * 546, 6);
  EXPECT_EQ(outcome.run.exit_code, 0);
}

}  // namespace
