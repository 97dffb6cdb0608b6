// Whole runs of fwx against the simulated modem, the way a batch file sees
// them: standard output, exit code, and the PC left as it was found.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "images/image_data.h"
#include "images/images.h"
#include "tests/support/json_reader.h"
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
  fwx_test::FlatJson report;  // the run's FWX_REPORT line
  int report_lines = 0;
};

// Runs fwx in a scratch directory, with klv.cfg holding `config` if given.
Outcome run_fwx(const std::vector<std::string> &arguments, const std::string &scenario,
                const std::optional<std::string> &config = std::nullopt,
                const std::map<std::string, std::string> &environment = {}) {
  const std::string directory = fwx_test::scratch_directory();
  if (config) std::ofstream(directory + "/klv.cfg", std::ios::binary) << *config;
  std::map<std::string, std::string> settings = {{"FWX_MODEM", scenario}, {"FWX_REPORT", "report"}};
  for (const auto &[name, value] : environment) settings[name] = value;
  const ProgramOptions options = fwx_test::virtual_fwx_options(settings, directory);
  Outcome outcome{fwx_test::run_program(FWX_PROGRAM, arguments, options), {}};
  std::ifstream file(directory + "/report", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  const auto lines = fwx_test::read_json_lines(text);
  EXPECT_TRUE(lines) << "not JSON Lines: " << text;
  if (lines && !lines->empty()) outcome.report = lines->back();
  if (lines) outcome.report_lines = int(lines->size());
  std::filesystem::remove_all(directory);
  return outcome;
}

// Every vector and the 8259 mask at exit as they were at boot.
void expect_pc_restored(const Outcome &outcome, const std::string &name) {
  const std::string boot = "interrupts.boot.";
  int compared = 0;
  for (const auto &[key, value] : outcome.report) {
    if (key.rfind(boot, 0) != 0) continue;
    const std::string at_exit = "interrupts.exit." + key.substr(boot.size());
    ASSERT_TRUE(outcome.report.count(at_exit)) << name << ": " << at_exit;
    EXPECT_EQ(outcome.report.at(at_exit), value) << name << ": " << key;
    ++compared;
  }
  EXPECT_GE(compared, 5) << name << ": vectors 08 09 0B 1C and the mask";
  EXPECT_TRUE(outcome.report.count(boot + "vectors.0B") && outcome.report.count(boot + "pic_mask"))
      << name;
}

// Image bytes on their way when the modem's byte ends a stream: the send
// queue's backlog, the UART's holding and shift registers.
constexpr long kInFlight = 13;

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
  const char *cause = "";  // of a 13, 15, 16 or 18, told on standard error and in the report
};

const std::vector<Row> kQuietRows = {
    {"", L + W + L + OK, 0},
    {"flow=off", L + W + L + OK, 0},
    // the first handshake
    {"answer=none", L + error(15, "Handshake failed"), 15, "silent"},
    // no echo: the first identification byte is taken for it
    {"echo=none", L + error(15, "Handshake failed"), 15, "wrong_echo"},
    {"echo=82", L + error(15, "Handshake failed"), 15, "wrong_echo"},
    {"platform=14", L + error(16, "Modem platform not compatible with FWX"), 16, "platform"},
    {"country=1", L + error(18, "Modem target country not compatible with FWX"), 18, "country"},
    {"platform=14,country=1", L + error(16, "Modem platform not compatible with FWX"), 16, "platform"},
    {"country=0,platform=9", L + W + L + OK, 0},
    {"reserved=1", L + error(15, "Handshake failed"), 15, "reserved_byte"},
    {"ident=2", L + error(15, "Handshake failed"), 15, "short_identification"},
    {"ident=0", L + error(15, "Handshake failed"), 15, "short_identification"},
    {"ident=1", L + error(15, "Handshake failed"), 15, "short_identification"},
    {"ident=1,country=1", L + error(18, "Modem target country not compatible with FWX"), 18, "country"},
    // the fifth identification byte is taken as the first status byte, and
    // the modem's first as the second: a 21 there is no erasing phase
    {"ident=5", L + kUnknown, 32},
    {"status2=27", L + error(27, "Modem reports block erase error"), 27},
    {"status2=255", L + kUnknown, 255},
    {"status2=none", L + error(13, "Modem not responding"), 13, "no_status_byte"},
    {"status2=20", L + kUnknown, 32},
    {"code.status2=20", L + W + L + kUnknown, 32},
    // a second status byte is 22 or the modem's error code: never a text of
    // the command line, of progress or of another phase
    {"code.status2=1", L + W + L + kUnknown, 32},
    {"code.status2=2", L + W + L + kUnknown, 32},
    {"code.status2=3", L + W + L + kUnknown, 32},
    {"code.status2=4", L + W + L + kUnknown, 32},
    {"code.status2=12", L + W + L + kUnknown, 32},
    {"code.status2=13", L + W + L + kUnknown, 32},
    {"status2=19", L + kUnknown, 32},  // in the second phase an XOFF
    {"status2=21", L + kUnknown, 32},
    {"status2=23", L + kUnknown, 32},
    {"code.status2=30", L + W + L + kUnknown, 32},
    {"code.status2=24", L + W + L + error(24, "Modem reports bad line checksum"), 24},
    {"code.status2=0", L + W + L + kUnknown, 31},
    {"code.status2=128", L + W + L + kUnknown, 128},
    // the second handshake: the flags of the first carry platform and country
    {"code.platform=14,code.country=1", L + W + L + OK, 0},
    {"code.reserved=1", L + W + L + error(15, "Handshake failed"), 15, "reserved_byte"},
    {"code.answer=none", L + W + L + error(15, "Handshake failed"), 15, "silent"},
    {"code.status2=28", L + W + L + error(28, "Modem reports write error"), 28},
    // streams and verdicts
    {"loader.error=24@100", L + error(24, "Modem reports bad line checksum"), 24},
    {"loader.verdict=25", L + error(25, "Modem reports bad CRC"), 25},
    {"loader.verdict=none", L + error(13, "Modem not responding"), 13, "no_verdict"},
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
    {"code.verdict=none", L + W + L + error(13, "Modem not responding"), 13, "no_verdict"},
    {"code.xoff=100@1000", L + W + L + OK, 0},
    {"code.xoff=200@1000", L + W + L + error(13, "Modem not responding"), 13, "held_by_xoff"},
    {"loader.xoff=200@10", L + error(13, "Modem not responding"), 13, "held_by_xoff"},
};

TEST(DownloadRuns, QuietRunsPrintTheirLinesAndExitWithTheirCode) {
  for (const Row &row : kQuietRows) {
    const Outcome outcome = run_fwx({"/q"}, row.scenario);
    const fwx_test::FlatJson &report = outcome.report;
    EXPECT_EQ(outcome.run.output, row.output) << row.scenario;
    EXPECT_EQ(outcome.run.exit_code, row.exit_code) << row.scenario;
    EXPECT_EQ(outcome.report_lines, 1) << row.scenario;
    expect_pc_restored(outcome, row.scenario);
    EXPECT_EQ(report.at("exit_code"), std::to_string(row.exit_code)) << row.scenario;
    if (row.exit_code == 0) {
      EXPECT_EQ(report.at("modem.flash_verified"), "true") << row.scenario;
    }
    // What went out is what the modem took in (bytes held back by its XOFF
    // never went out), and after a byte of its own that ends the stream, what
    // was already on its way.
    const bool modem_ended_a_stream = row.exit_code != 0 && *row.cause == 0;
    for (const std::string image : {"loader", "modem_code"}) {
      const long sent = std::stol(report.at("bytes_sent." + image));
      const long taken = std::stol(report.at("modem.image_bytes." + image));
      if (!modem_ended_a_stream) {
        EXPECT_EQ(sent, taken) << row.scenario << " " << image;
        continue;
      }
      EXPECT_GE(sent, taken) << row.scenario << " " << image;
      EXPECT_LE(sent, taken + kInFlight) << row.scenario << " " << image;
    }
    if (*row.cause) {
      EXPECT_EQ(report.at("cause"), row.cause) << row.scenario;
      EXPECT_EQ(outcome.run.errors, "fwx: " + report.at("reason") + "\n") << row.scenario;
    } else {
      EXPECT_EQ(report.count("cause"), 0u) << row.scenario;
      EXPECT_EQ(outcome.run.errors, "") << row.scenario;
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
  EXPECT_EQ(outcome.report.at("modem.flash_verified"), "true");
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

// The report of a whole run and of failed ones, key by key.
TEST(RunReport, KeysOfAWholeRunAndOfFailedOnes) {
  const auto started = std::chrono::system_clock::now();
  const Outcome whole = run_fwx({"/q", "/b=19200"}, "");
  const fwx_test::FlatJson &report = whole.report;
  EXPECT_EQ(whole.report_lines, 1);
  const std::map<std::string, std::string> expected = {
      {"exit_code", "0"}, {"status", "20"}, {"message", "Modem reports successful download!"},
      {"phase", "done"}, {"identification.0", "226"}, {"identification.1", "13"},
      {"identification.2", "0"}, {"identification.3", "7"}, {"line", "sim"},
      {"bit_rate", "19200"}, {"version", FWX_VERSION}, {"modem.flash_verified", "true"},
      {"largest_lag", "0.000000"}};  // the virtual clock is never late
  for (const auto &[key, value] : expected) EXPECT_EQ(report.at(key), value) << key;
  EXPECT_EQ(report.count("cause"), 0u);
  EXPECT_EQ(report.at("bytes_sent.loader"), report.at("modem.image_bytes.loader"));
  EXPECT_EQ(report.at("bytes_sent.modem_code"), report.at("modem.image_bytes.modem_code"));
  EXPECT_NE(report.at("bytes_sent.modem_code"), "0");
  char crc[8];
  std::snprintf(crc, sizeof crc, "0x%04X", unsigned(ExpectedImageCrc));
  EXPECT_EQ(report.at("firmware.modem_code_crc"), crc);
  EXPECT_EQ(report.at("firmware.name"), *FirmwarePackageName ? FirmwarePackageName : "null");
  EXPECT_TRUE(std::regex_match(report.at("seconds"), std::regex("[0-9]+\\.[0-9]{3}")));
  // Started within this test, to the second.
  std::tm utc{};
  ASSERT_TRUE(strptime(report.at("started").c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc)) << report.at("started");
  const auto at = std::chrono::system_clock::from_time_t(timegm(&utc));
  EXPECT_GE(at, std::chrono::floor<std::chrono::seconds>(started));
  EXPECT_LE(at, std::chrono::system_clock::now());

  const struct {
    const char *scenario;
    std::map<std::string, std::string> keys;
    std::string reason_has;  // the byte the modem sent, where there is one
  } failures[] = {
      {"platform=14",
       {{"status", "16"}, {"message", "ERROR(16) Modem platform not compatible with FWX"},
        {"phase", "loader"}, {"cause", "platform"}, {"identification.1", "14"}},
       "platform byte 0x0E"},
      {"country=1", {{"status", "18"}, {"cause", "country"}, {"identification.0", "1"}},
       "target country byte 0x01"},
      {"echo=82", {{"status", "15"}, {"identification", "null"}}, "came back as 0x52 instead of 0x51"},
      {"ident=0", {{"status", "15"}, {"identification", "null"}}, "only 0 of 4 identification bytes came"},
      {"code.answer=none", {{"phase", "modem_code"}, {"cause", "silent"}}, "no byte came back"},
      {"code.verdict=25",
       {{"status", "25"}, {"message", "ERROR(25) Modem reports bad CRC"}, {"phase", "modem_code"}},
       ""},
      {"loader.error=24@100", {{"exit_code", "24"}, {"phase", "loader"}, {"bytes_sent.modem_code", "0"}}, ""},
  };
  for (const auto &failure : failures) {
    const Outcome outcome = run_fwx({"/q"}, failure.scenario);
    for (const auto &[key, value] : failure.keys) {
      ASSERT_TRUE(outcome.report.count(key)) << failure.scenario << " " << key;
      EXPECT_EQ(outcome.report.at(key), value) << failure.scenario << " " << key;
    }
    if (!failure.reason_has.empty()) {
      EXPECT_NE(outcome.report.at("reason").find(failure.reason_has), std::string::npos)
          << failure.scenario << ": " << outcome.report.at("reason");
    } else {
      EXPECT_EQ(outcome.report.count("reason"), 0u) << failure.scenario;
    }
  }
}

// A run that stopped on its command line writes no line; one whose report
// cannot be opened does not start.
TEST(RunReport, OnlyRunsPastTheCommandLineAreReportedAndAnUnwritableReportStopsTheRun) {
  for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{{"/?"}, {"/x"}, {"/b=300"}}) {
    const Outcome outcome = run_fwx(arguments, "");
    EXPECT_EQ(outcome.report_lines, 0) << arguments[0];
    EXPECT_EQ(outcome.run.errors, "") << arguments[0];
  }
  const Outcome refused = run_fwx({"/q"}, "", std::nullopt, {{"FWX_REPORT", "missing/report"}});
  EXPECT_EQ(refused.run.exit_code, 2);
  EXPECT_EQ(refused.run.output, "");
  EXPECT_EQ(refused.run.errors, "fwx: cannot open report missing/report: No such file or directory\n");
}

// Runs refused after their command line (a setting, the line, the trace) and
// --identify runs write their report line too, with the phase and the cause;
// the reason is the line on standard error, with outside text escaped there.
TEST(RunReport, RefusedRunsAndIdentifyRunsAreReported) {
  const std::string package = *FirmwarePackageName ? FirmwarePackageName : "stand-in";
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    int exit_code;
    std::map<std::string, std::string> keys;
    std::string reason_has;
  } cases[] = {
      {{"/q"}, {{"FWX_MODEM", "bogus"}}, 2,
       {{"phase", "setup"}, {"cause", "bad_setting"}, {"status", "null"}, {"bit_rate", "null"}}, "FWX_MODEM"},
      {{"/q"}, {{"FWX_UART", "0x3F8,9"}}, 2, {{"phase", "setup"}, {"cause", "bad_setting"}}, "FWX_UART"},
      {{"/q"}, {{"FWX_CLOCK", "real"}, {"FWX_LINE", "missing/line\x1b[2J"}}, 2,
       {{"phase", "setup"}, {"cause", "line_not_opened"}, {"line", "missing/line\x1b[2J"}},
       "cannot open line missing/line\\x1B[2J: "},
      {{"/q"}, {{"FWX_TRACE", "missing/trace"}}, 2, {{"phase", "setup"}, {"cause", "trace_not_opened"}},
       "missing/trace"},
      {{"--identify"}, {}, 0, {{"mode", "identify"}, {"phase", "done"}, {"status", "14"}}, ""},
      {{"--identify"}, {{"FWX_MODEM", "answer=none"}}, 13,
       {{"mode", "identify"}, {"phase", "handshake"}, {"cause", "silent"}, {"identification", "null"}}, package},
      {{"/q"}, {{"FWX_MODEM", "answer=none"}}, 15, {{"mode", "download"}, {"cause", "silent"}}, package},
  };
  for (const auto &c : cases) {
    std::string name = c.arguments[0];
    for (const auto &[variable, value] : c.environment) name += " " + variable + "=" + value;
    const Outcome outcome = run_fwx(c.arguments, "", std::nullopt, c.environment);
    EXPECT_EQ(outcome.run.exit_code, c.exit_code) << name;
    ASSERT_EQ(outcome.report_lines, 1) << name;
    EXPECT_EQ(outcome.report.at("exit_code"), std::to_string(c.exit_code)) << name;
    if (!c.keys.count("mode")) {
      EXPECT_EQ(outcome.report.at("mode"), "download") << name;
    }
    for (const auto &[key, value] : c.keys) {
      ASSERT_TRUE(outcome.report.count(key)) << name << " " << key;
      EXPECT_EQ(outcome.report.at(key), value) << name << " " << key;
    }
    EXPECT_EQ(outcome.run.errors.find('\x1b'), std::string::npos) << name;
    if (c.reason_has.empty()) {
      EXPECT_EQ(outcome.report.count("reason"), 0u) << name;
      EXPECT_EQ(outcome.run.errors, "") << name;
      continue;
    }
    EXPECT_NE(outcome.run.errors.find(c.reason_has), std::string::npos) << name << ": " << outcome.run.errors;
    if (c.exit_code != 2) {
      EXPECT_EQ(outcome.run.errors, "fwx: " + outcome.report.at("reason") + "\n") << name;
    }
  }
}

// A FIFO nobody reads as the report: refused at once, as the trace is.
TEST(RunReport, AFifoNobodyReadsIsRefused) {
  const std::string directory = fwx_test::scratch_directory();
  ASSERT_EQ(mkfifo((directory + "/report").c_str(), 0600), 0);
  fwx_test::ProgramOptions options = fwx_test::virtual_fwx_options({{"FWX_REPORT", "report"}}, directory);
  options.timeout_seconds = 10;
  const ProgramRun run = fwx_test::run_program(FWX_PROGRAM, {"/q"}, options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "fwx: cannot open report report: a FIFO with no reader\n");
  std::filesystem::remove_all(directory);
}

}  // namespace
