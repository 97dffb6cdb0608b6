// What every fuzz target needs: the core's own output out of the way, a
// directory of its own, and a check that stops the run with a reason. Each
// target is one file, which includes this once.
#ifndef FWX_TESTS_FUZZ_FUZZ_SUPPORT_H
#define FWX_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fwx_fuzz {

// Standard output goes nowhere: libFuzzer reports on standard error.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  return 0;
}

// For one input, the process's own empty directory, where no klv.cfg lies
// unless the target writes one; libFuzzer's own paths stay as they were.
class InScratchDirectory {
 public:
  InScratchDirectory() : home_(std::filesystem::current_path()) { std::filesystem::current_path(path()); }
  ~InScratchDirectory() { std::filesystem::current_path(home_); }
  InScratchDirectory(const InScratchDirectory &) = delete;
  InScratchDirectory &operator=(const InScratchDirectory &) = delete;

 private:
  // Made on first use, removed when the process ends normally.
  struct Made {
    std::string path = (std::filesystem::temp_directory_path() / "fwx-fuzz-XXXXXX").string();
    Made() {
      if (!mkdtemp(path.data())) std::abort();
    }
    ~Made() { std::filesystem::remove_all(path); }
  };
  static const std::string &path() {
    static const Made made;
    return made.path;
  }
  std::filesystem::path home_;
};

// A finding: the reason on standard error, then the crash libFuzzer keeps the input of.
inline void check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "fwx fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fwx_fuzz

#endif
