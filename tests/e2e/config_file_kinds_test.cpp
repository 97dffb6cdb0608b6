// klv.cfg that is not a regular file (a FIFO nobody writes, an endless
// device, a directory) or cannot be opened: each is skipped as a missing file
// is, with a note.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "tests/support/run_program.h"

namespace {

using fwx_test::kQuietDownload;

TEST(ConfigFileKinds, OnlyARegularFileIsRun) {
  struct Case {
    const char *kind;
    std::function<int(const std::string &path)> make;
  };
  const Case cases[] = {
      {"fifo", [](const std::string &path) { return mkfifo(path.c_str(), 0600); }},
      {"endless device", [](const std::string &path) { return symlink("/dev/zero", path.c_str()); }},
      {"directory", [](const std::string &path) { return mkdir(path.c_str(), 0700); }},
  };
  for (const Case &c : cases) {
    const std::string directory = fwx_test::scratch_directory();
    ASSERT_EQ(c.make(directory + "/klv.cfg"), 0) << c.kind;
    fwx_test::ProgramOptions options = fwx_test::virtual_fwx_options({{"FWX_MODEM", ""}}, directory);
    options.timeout_seconds = 20;
    const auto run = fwx_test::run_program(FWX_PROGRAM, {"/q"}, options);
    EXPECT_EQ(run.output, kQuietDownload) << c.kind;
    EXPECT_EQ(run.exit_code, 0) << c.kind;
    EXPECT_EQ(run.errors, "fwx: klv.cfg is not a regular file; skipped\n") << c.kind;
    std::filesystem::remove_all(directory);
  }
}

// One that is there but cannot be opened is skipped with the reason; a
// dangling link is a missing file.
TEST(ConfigFileKinds, AFileThatCannotBeOpenedIsSkippedWithItsReason) {
  struct Case {
    const char *kind;
    std::function<int(const std::string &path)> make;
    std::string told;
  };
  const Case cases[] = {
      {"unreadable",
       [](const std::string &path) {
         return geteuid() == 0 ? -2 : close(creat(path.c_str(), 0200));
       },
       "fwx: klv.cfg: Permission denied; skipped\n"},
      {"link loop", [](const std::string &path) { return symlink("klv.cfg", path.c_str()); },
       "fwx: klv.cfg: Too many levels of symbolic links; skipped\n"},
      {"dangling link", [](const std::string &path) { return symlink("nowhere.cfg", path.c_str()); }, ""},
  };
  for (const Case &c : cases) {
    const std::string directory = fwx_test::scratch_directory();
    const int made = c.make(directory + "/klv.cfg");
    if (made == -2) {
      std::cout << "skipped '" << c.kind << "': root may read any file\n";
      continue;
    }
    ASSERT_EQ(made, 0) << c.kind;
    const auto run =
        fwx_test::run_program(FWX_PROGRAM, {"/q"}, fwx_test::virtual_fwx_options({{"FWX_MODEM", ""}}, directory));
    EXPECT_EQ(run.output, kQuietDownload) << c.kind;
    EXPECT_EQ(run.exit_code, 0) << c.kind;
    EXPECT_EQ(run.errors, c.told) << c.kind;
    std::filesystem::remove_all(directory);
  }
}

}  // namespace
