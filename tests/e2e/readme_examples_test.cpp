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

#include "tests/support/loopback.h"
#include "tests/support/run_program.h"

namespace {

const std::string kExitLine = "echo \"fwx exit code: $?\"";

// The ```sh blocks that echo an exit code.
std::vector<std::string> stated_examples() {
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
      if (block.find(kExitLine) != std::string::npos) blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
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

}  // namespace
