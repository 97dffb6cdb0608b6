// fwx and fwx-modem run as programs on real lines, for the tests of those
// lines.
#ifndef FWX_TESTS_HOST_LINE_PROGRAMS_H
#define FWX_TESTS_HOST_LINE_PROGRAMS_H

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

namespace fwx_test {

inline const std::vector<std::string> kQuietFast = {"/q", "/b=115200"};

// fwx-modem in the background: its first line says where it serves; what
// it prints afterwards is collected when it ends.
class ModemProgram {
 public:
  explicit ModemProgram(const std::vector<std::string> &arguments);
  ~ModemProgram();
  ModemProgram(const ModemProgram &) = delete;
  ModemProgram &operator=(const ModemProgram &) = delete;

  const std::string &first_line() const { return first_line_; }
  int pid() const { return pid_; }

  // Waits until its output after the first line shows `text`; what it read
  // is still part of what finish() returns.
  bool wait_for(const std::string &text, int timeout_ms);
  // Waits for it to end; its output after the first line and its exit code.
  std::pair<std::string, int> finish(int timeout_ms = 10000);

 private:
  // Reads until `end` is seen (empty: until the output closes).
  std::string read_until(const std::string &end, int timeout_ms);

  int pid_ = -1;
  int out_ = -1;
  std::string first_line_;
  std::string seen_;  // read by wait_for
};

// The port of fwx-modem's "listening on HOST:PORT" line.
std::string listening_port(const std::string &line);

// fwx with FWX_LINE=line; `options` add to it.
ProgramRun fwx_on(const std::string &line, const std::vector<std::string> &arguments,
                  int timeout_seconds = 120, ProgramOptions options = {});

// fwx-modem's report line for a loader it took whole.
std::string loader_received();

// A quiet run that downloaded everything, by fwx's account and by the
// modem's report and exit code.
void expect_verified_download(const ProgramRun &run,
                              const std::pair<std::string, int> &modem_report);

}  // namespace fwx_test

#endif
