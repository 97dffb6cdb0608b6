// The README's shell examples that state fwx's exit codes, run as a
// newcomer would paste them into a script: only the build folder, the pty
// path and the TCP port are put in for this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/loopback.h"
#include "tests/support/run_program.h"

namespace {

const std::string kExitLine = "echo \"fwx exit code: $?\"";

// The ```sh blocks that echo an exit code.
std::vector<std::string> stated_examples();

// The ```sh block that runs GNU parallel.
std::string parallel_recipe();

// The ```sh blocks, in order.
std::vector<std::string> shell_blocks() {
  std::ifstream readme(FWX_README);
  std::vector<std::string> blocks;
  std::string line, block;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (!inside && line == "```sh") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

std::vector<std::string> stated_examples() {
  std::vector<std::string> stated;
  for (const std::string &block : shell_blocks())
    if (block.find(kExitLine) != std::string::npos) stated.push_back(block);
  return stated;
}

std::string parallel_recipe() {
  for (const std::string &block : shell_blocks())
    if (block.starts_with("parallel ")) return block;
  return "";
}

// The codes the comments after each echo promise, in order.
std::vector<int> stated_codes(const std::string &block) {
  std::vector<int> codes;
  std::istringstream lines(block);
  std::string line;
  const std::regex stated(R"(fwx exit code: \$\?"\s*#\s*(\d+))");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_search(line, match, stated)) codes.push_back(std::stoi(match[1]));
  }
  return codes;
}

std::vector<int> echoed_codes(const std::string &output) {
  std::vector<int> codes;
  const std::regex echoed(R"(^fwx exit code: (\d+)$)", std::regex::multiline);
  for (auto it = std::sregex_iterator(output.begin(), output.end(), echoed); it != std::sregex_iterator(); ++it)
    codes.push_back(std::stoi((*it)[1]));
  return codes;
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ReadmeExamples, RunAsScriptsTheyGiveTheStatedExitCodesAndLeaveNothingBehind) {
  const std::vector<std::string> blocks = stated_examples();
  ASSERT_FALSE(blocks.empty()) << "no example in " << FWX_README << " echoes an exit code";
  for (const std::string &block : blocks) {
    const std::string work = fwx_test::scratch_directory();
    std::string script = replace_all(block, "build/", std::string(FWX_BUILD_DIR) + "/");
    script = replace_all(script, "/tmp/kelvane", work + "/kelvane");
    for (const char *port : {"7000", "7001"})
      script = replace_all(script, std::string("127.0.0.1:") + port, "127.0.0.1:" + std::to_string(fwx_test::free_loopback_port()));
    std::ofstream(work + "/example.sh") << script;

    fwx_test::ProgramOptions options;
    options.directory = work;
    options.timeout_seconds = 120;
    // Output is read until every process of the script has closed it, so a
    // modem left waiting shows as a time-out.
    const fwx_test::ProgramRun run = fwx_test::run_program("/bin/sh", {work + "/example.sh"}, options);
    const std::string both = run.output + run.errors;
    EXPECT_EQ(run.exit_code, 0) << block << both;
    EXPECT_EQ(echoed_codes(run.output), stated_codes(block)) << block << both;
    // Every fwx-modem of the block ended by itself and said how its flash ends up.
    EXPECT_EQ(count(run.output, "flash does not hold") + count(run.output, "flash holds exactly"),
              count(block, "fwx-modem --")) << block << both;
    EXPECT_EQ(both.find("nobody used the line"), std::string::npos) << both;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(work + "/kelvane"))) << block;
    std::filesystem::remove_all(work);
  }
}

// The batch recipe as written, on sixteen simulated modems in virtual time
// and a line that cannot be used: one report line per run, the refused ones
// included, whole lines although the runs append side by side, and a joblog
// entry each.
TEST(ReadmeExamples, TheParallelBatchReportsEveryModem) {
  const std::string recipe = parallel_recipe();
  ASSERT_FALSE(recipe.empty()) << "no GNU parallel block in " << FWX_README;
  const std::string work = fwx_test::scratch_directory();
  const std::string bad_line = "tcp:127.0.0.1:" + std::to_string(fwx_test::free_loopback_port());
  std::string lines;
  for (int i = 0; i < 16; ++i) lines += "sim\n";
  std::ofstream(work + "/lines.txt") << lines << bad_line << "\n";
  std::ofstream(work + "/recipe.sh") << replace_all(recipe, "build/", std::string(FWX_BUILD_DIR) + "/");

  fwx_test::ProgramOptions options;
  options.directory = work;
  options.timeout_seconds = 120;
  // Virtual time makes the bad line's a setting that cannot be used (exit 2).
  options.environment = {{"FWX_CLOCK", "virtual"}, {"HOME", work}};
  const fwx_test::ProgramRun run = fwx_test::run_program("/bin/sh", {work + "/recipe.sh"}, options);
  EXPECT_EQ(run.exit_code, 1) << "one job failed\n" << run.output << run.errors;
  for (const std::string &line : split_lines(run.output))
    EXPECT_TRUE(line.starts_with("sim\t")) << line;

  const auto reports = fwx_test::read_json_lines(fwx_test::file_text(work + "/flash.jsonl"));
  ASSERT_TRUE(reports) << "flash.jsonl is not JSON Lines";
  EXPECT_EQ(reports->size(), 18u) << "16 modems and the bad line, tried twice";
  int refused = 0;
  for (const fwx_test::FlatJson &report : *reports) {
    if (report.at("line") == bad_line) {
      EXPECT_EQ(report.at("exit_code"), "2");
      EXPECT_EQ(report.at("phase"), "setup");
      EXPECT_EQ(report.at("cause"), "bad_setting");
      ++refused;
      continue;
    }
    EXPECT_EQ(report.at("line"), "sim");
    EXPECT_EQ(report.at("exit_code"), "0");
    EXPECT_EQ(report.at("bit_rate"), "115200");
  }
  EXPECT_EQ(refused, 2);

  const std::vector<std::string> joblog = split_lines(fwx_test::file_text(work + "/flash.joblog"));
  ASSERT_EQ(joblog.size(), 18u) << "a heading and 17 jobs";
  int failed = 0;
  for (size_t i = 1; i < joblog.size(); ++i) {
    std::vector<std::string> columns;
    std::istringstream fields(joblog[i]);
    for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
    ASSERT_GE(columns.size(), 9u) << joblog[i];
    const bool bad = columns[8].find(bad_line) != std::string::npos;
    EXPECT_EQ(columns[6], bad ? "2" : "0") << joblog[i];  // Exitval
    failed += bad;
  }
  EXPECT_EQ(failed, 1);
  std::filesystem::remove_all(work);
}

}  // namespace
