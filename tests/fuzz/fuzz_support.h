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

// Standard output goes nowhere (libFuzzer reports on standard error), and
// the run works in a fresh empty directory, where no klv.cfg lies unless the
// target writes one.
inline void set_up_process() {
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  std::string pattern = (std::filesystem::temp_directory_path() / "fwx-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  set_up_process();
  return 0;
}

// A finding: the reason on standard error, then the crash libFuzzer keeps the input of.
inline void check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "fwx fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fwx_fuzz

#endif
