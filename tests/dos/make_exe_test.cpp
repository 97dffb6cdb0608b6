// The EXE writer's limit: the PSP, the images and the program's segment must
// fit in conventional memory, else the build stops saying by how much.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

void write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(MakeExe, AProgramBeyondConventionalMemoryStopsTheBuildSayingByHowMuch) {
  const std::string dir = fwx_test::scratch_directory();
  // Entry 0, data end 6, stack top 16: a segment of 16 bytes.
  write(dir + "/program.bin", std::string("\x00\x00\x06\x00\x10\x00", 6));
  const struct {
    size_t area;
    int exit_code;
    std::string errors;
  } rows[] = {
      {655360 - 256 - 16, 0, ""},
      {655360 - 256, 1, "the program needs 655376 bytes of conventional memory, 16 more than the 655360 there are\n"},
  };
  for (const auto &row : rows) {
    write(dir + "/area.bin", std::string(row.area, '\x5A'));
    const auto run = fwx_test::run_program(FWX_MAKE_EXE, {dir + "/OUT.EXE", dir + "/program.bin", dir + "/area.bin"});
    EXPECT_EQ(run.exit_code, row.exit_code) << row.area;
    EXPECT_EQ(run.errors, row.errors.empty() ? "" : std::string(FWX_MAKE_EXE) + ": " + row.errors) << row.area;
  }
}

}  // namespace
