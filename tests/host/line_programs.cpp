/*
 * Starts fwx-modem as a child with its standard output on a pipe, and runs fwx against the line it
 * serves. The constructor returns once the first output line is read, or after five seconds, so a
 * test can take the port or link from it. Output read while waiting for a text is kept, and
 * finish() puts it before the rest, then reaps the child. The download check compares both
 * programs' accounts with the carried images.
 */
#include "images/image_data.h"
#include "tests/host/line_programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace fwx_test {

ModemProgram::ModemProgram(const std::vector<std::string> &arguments) {
  int out[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  pid_ = fork();
  if (pid_ == 0) {
    // The copy on descriptor 1 does not inherit close-on-exec, so it survives execv as the
    // program's standard output.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char *> argv{const_cast<char *>(FWX_MODEM_PROGRAM)};
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(FWX_MODEM_PROGRAM, argv.data());
    _exit(127);
  }
  // With the parent's write end open, read() would not report the end of output once the child is
  // gone.
  close(out[1]);
  out_ = out[0];
  first_line_ = read_until("\n", 5000);
}

ModemProgram::~ModemProgram() {
  // finish() leaves -1 here, so a child already reaped is not signalled again.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
}

bool ModemProgram::wait_for(const std::string &text, int timeout_ms) {
  seen_ += read_until(text, timeout_ms);
  return seen_.find(text) != std::string::npos;
}

std::pair<std::string, int> ModemProgram::finish(int timeout_ms) {
  std::string rest = std::exchange(seen_, "") + read_until("", timeout_ms);
  kill(pid_, SIGKILL);  // if it did not end by itself, the test fails on its output
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return {rest, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string ModemProgram::read_until(const std::string &end, int timeout_ms) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // One byte at a time, so nothing after `end` is taken from the pipe and lost to the next call.
  // On a timeout, an error or the end of output, what came so far is returned.
  while (end.empty() || text.find(end) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{out_, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0) break;
    char c;
    if (read(out_, &c, 1) != 1) break;
    text += c;
  }
  return text;
}

std::string listening_port(const std::string &line) {
  const size_t colon = line.rfind(':');
  return colon == std::string::npos ? "" : line.substr(colon + 1, line.find('\n') - colon - 1);
}

ProgramRun fwx_on(const std::string &line, const std::vector<std::string> &arguments,
                  int timeout_seconds, ProgramOptions options) {
  options.environment["FWX_LINE"] = line;
  options.timeout_seconds = timeout_seconds;
  return run_program(FWX_PROGRAM, arguments, options);
}

std::string loader_received() { return "loader: " + std::to_string(LoaderImageLength) + " bytes received"; }

void expect_verified_download(const ProgramRun &run,
                              const std::pair<std::string, int> &modem_report) {
  EXPECT_EQ(run.output, kQuietDownload);
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  const auto &[report, code] = modem_report;
  EXPECT_NE(report.find(loader_received()), std::string::npos) << report;
  size_t modem_code = 0;
  for (uint16_t length : ImageChunkTable.length) modem_code += length;
  EXPECT_NE(report.find("modem code: " + std::to_string(modem_code) + " bytes received"), std::string::npos)
      << report;
  EXPECT_NE(report.find("verdict 20\nflash holds exactly the carried modem code\nRAM holds exactly the carried loader\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(code, 0);
}

}  // namespace fwx_test
