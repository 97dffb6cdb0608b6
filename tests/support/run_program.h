// Runs a program of ours as a child process, the way a batch file would.
#ifndef FWX_TESTS_RUN_PROGRAM_H
#define FWX_TESTS_RUN_PROGRAM_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fwx_test {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct ProgramOptions {
  std::map<std::string, std::string> environment;  // added to (or replacing in) ours
  std::string input;                                // standard input; then end of input
  std::string directory;                            // working directory; empty: ours
  int timeout_seconds = 60;
  // Told the child's process id as soon as it runs (a test that signals it).
  std::function<void(pid_t)> started;
};

ProgramRun run_program(const std::string &program, const std::vector<std::string> &arguments,
                       const ProgramOptions &options = {});

// For fwx on its simulated modem in virtual time: FWX_CLOCK=virtual, with
// `environment` added to it, in `directory` (empty: ours).
inline ProgramOptions virtual_fwx_options(const std::map<std::string, std::string> &environment = {},
                                          const std::string &directory = {}) {
  ProgramOptions options;
  options.directory = directory;
  options.environment = {{"FWX_CLOCK", "virtual"}};
  for (const auto &[name, value] : environment) options.environment[name] = value;
  return options;
}

// What fwx /q prints for a download that went through.
inline const std::string kQuietDownload =
    "  Looking for modem...\n"
    "  Waiting for modem to reset...\n"
    "  Looking for modem...\n"
    "  Modem reports successful download!\n";

// A fresh empty directory under the system's temporary directory.
std::string scratch_directory();

}  // namespace fwx_test

#endif
