// The README's shell examples that state fwx's exit codes, run as a
// newcomer would paste them into a script: only the build folder, the pty
// path and the TCP port are put in for this machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ssh_host.h"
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

// The first ```sh block that holds `part`.
std::string block_with(const std::string &part) {
  for (const std::string &block : shell_blocks())
    if (block.find(part) != std::string::npos) return block;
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

// The DOSBox example as written, with no display to draw on and no
// terminal: it ends by itself, FWX.EXE's lines are in its log, and the modem
// holds the code.
TEST(ReadmeExamples, TheDosboxExampleRunsHeadlessToTheEnd) {
  if (std::system("command -v dosbox > /dev/null") != 0) GTEST_SKIP() << "dosbox is not installed";
  const std::string block = block_with("dosbox -conf");
  ASSERT_FALSE(block.empty()) << "no DOSBox block in " << FWX_README;
  const std::string work = fwx_test::scratch_directory();
  const std::string port = std::to_string(fwx_test::free_loopback_port());
  std::string script = replace_all(block, "build/", std::string(FWX_BUILD_DIR) + "/");
  script = replace_all(script, "127.0.0.1:7000", "127.0.0.1:" + port);
  script = replace_all(script, "port:7000", "port:" + port);
  std::ofstream(work + "/example.sh") << script;

  fwx_test::ProgramOptions options;
  options.directory = work;
  options.timeout_seconds = 240;
  options.environment = {{"HOME", work}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  const fwx_test::ProgramRun run = fwx_test::run_program("/bin/sh", {work + "/example.sh"}, options);
  const std::string both = run.output + run.errors;
  EXPECT_EQ(run.exit_code, 0) << both;
  EXPECT_EQ(fwx_test::file_text(work + "/dos/FWX.LOG"), replace_all(fwx_test::kQuietDownload, "\n", "\r\n"))
      << both << fwx_test::file_text(work + "/dosbox.log");
  EXPECT_NE(run.output.find("flash holds exactly the carried modem code"), std::string::npos) << both;
  std::filesystem::remove_all(work);
}

// The rack recipe as written, on two "hosts" that are one sshd on 127.0.0.1
// with fwx on its PATH: a fwx-modem on a pty for each host and a line that
// cannot be opened. Each job runs on its line's host, the joblog tells each
// job's exit code, every report line ends up in the run's file with its
// host, and the hosts keep no report file.
TEST(ReadmeExamples, TheRackAcrossHostsReportsEveryModemAndItsHost) {
  for (const char *program : {"/usr/bin/parallel", "/usr/bin/jq"})
    if (access(program, X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  if (const std::string missing = fwx_test::SshHost::missing_program(); !missing.empty())
    GTEST_SKIP() << missing << " is not installed (Debian packages openssh-server, openssh-client)";
  const std::string recipe = block_with("--hostgroups");
  ASSERT_FALSE(recipe.empty()) << "no rack recipe in " << FWX_README;
  const std::string work = fwx_test::scratch_directory();
  std::filesystem::create_directories(work + "/host/bin");
  std::filesystem::create_symlink(std::string(FWX_BUILD_DIR) + "/fwx", work + "/host/bin/fwx");
  const fwx_test::SshHost host(work + "/host", {"rack-1", "rack-2"}, work + "/host/bin:/usr/bin:/bin");
  ASSERT_EQ(host.failure(), "");

  const std::map<std::string, std::string> host_of = {
      {work + "/modem-1", "rack-1"}, {work + "/modem-2", "rack-2"}, {work + "/no-modem", "rack-1"}};
  std::string rack;
  for (const auto &[line, name] : host_of) rack += line + "@" + name + "\n";
  std::ofstream(work + "/rack.txt") << rack;
  std::string script;
  for (const char *modem : {"/modem-1", "/modem-2"})
    script += std::string(FWX_BUILD_DIR) + "/fwx-modem --pty " + work + modem + " --background\n";
  std::ofstream(work + "/recipe.sh") << script << recipe;

  fwx_test::ProgramOptions options;
  options.directory = work;
  options.timeout_seconds = 240;
  options.environment = {{"PARALLEL_SSH", "ssh -F " + host.client_config()}, {"HOME", work}};
  const fwx_test::ProgramRun run = fwx_test::run_program("/bin/sh", {work + "/recipe.sh"}, options);
  const std::string both = run.output + run.errors;
  EXPECT_EQ(run.exit_code, 0) << both;
  EXPECT_EQ(count(run.output, "flash holds exactly the carried modem code"), 2u) << both;

  std::string joblog_file, reports_file;
  for (const auto &entry : std::filesystem::directory_iterator(work)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("rack-") && name.ends_with(".joblog")) joblog_file = entry.path();
    if (name.starts_with("rack-") && name.ends_with(".jsonl")) reports_file = entry.path();
  }
  const std::vector<std::string> joblog = split_lines(fwx_test::file_text(joblog_file));
  ASSERT_EQ(joblog.size(), 4u) << "a heading and 3 jobs\n" << both;
  for (size_t i = 1; i < joblog.size(); ++i) {
    std::vector<std::string> columns;
    std::istringstream fields(joblog[i]);
    for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
    ASSERT_GE(columns.size(), 9u) << joblog[i];
    std::smatch command;
    ASSERT_TRUE(std::regex_search(columns[8], command, std::regex(R"(FWX_LINE=(\S+) FWX_REPORT=([^;]+);)")))
        << joblog[i];
    const std::string line = command[1];
    ASSERT_TRUE(host_of.contains(line)) << joblog[i];
    EXPECT_EQ(columns[1], host_of.at(line)) << joblog[i];                       // Host
    EXPECT_EQ(columns[6], line.ends_with("no-modem") ? "2" : "0") << joblog[i];  // Exitval
    // The report file the job wrote there has been gathered and removed.
    const std::string file = replace_all(command[2], "${PARALLEL_SSHHOST}", columns[1]);
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }

  const auto reports = fwx_test::read_json_lines(fwx_test::file_text(reports_file));
  ASSERT_TRUE(reports) << reports_file << " is not JSON Lines";
  std::map<std::string, int> downloads;
  for (const fwx_test::FlatJson &report : *reports) {
    const std::string line = report.at("line");
    ASSERT_TRUE(host_of.contains(line)) << line;
    EXPECT_EQ(report.at("host"), host_of.at(line));
    // The line that cannot be opened may write a report of its exit code.
    EXPECT_EQ(report.at("exit_code"), line.ends_with("no-modem") ? "2" : "0") << line;
    ++downloads[line];
  }
  EXPECT_EQ(downloads[work + "/modem-1"], 1);
  EXPECT_EQ(downloads[work + "/modem-2"], 1);
  std::filesystem::remove_all(work);
}

}  // namespace
