/*
 * Forks a child whose three standard streams are pipes, feeds it the input and gathers its output
 * and errors until both close or the time is up, then reaps it. One poll loop serves all three
 * pipes without blocking in a read or a write, because a child that fills one pipe while the
 * parent waits on another would stall both. The exit status is collected last, after the parent
 * has closed its pipe ends.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fwx_test {

namespace {

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProgramRun run_program(const std::string &program, const std::vector<std::string> &arguments,
                       const ProgramOptions &options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child's own copy of in[1] must go too, or its standard input would never end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    setsid();  // no controlling terminal: the run sees no console
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    for (const auto &[name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent; 127 or 126 reaches
    // the caller as the exit code.
    _exit(127);
  }
  // While the parent held out[1] or err[1], a read would never report end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.started) options.started(pid);
  signal(SIGPIPE, SIG_IGN);
  set_nonblocking(in[1]);
  set_nonblocking(out[0]);
  set_nonblocking(err[0]);

  ProgramRun run;
  size_t written = 0;
  if (options.input.empty()) close(in[1]), in[1] = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    // A closed stream keeps its slot as -1, which poll skips with revents 0.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                     {err_open ? err[0] : -1, POLLIN, 0},
                     {in[1], POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    poll(fds, 3, int(left.count()));
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.output : run.errors).append(buffer, size_t(n));
      } else if (n == 0 || errno != EAGAIN) {
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], options.input.data() + written, options.input.size() - written);
      if (n > 0) written += size_t(n);
      if (n < 0 || written == options.input.size()) close(in[1]), in[1] = -1;
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  // A child killed at the deadline has no exit code, so the run keeps what was read and reports
  // -1.
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string scratch_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fwx-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

}  // namespace fwx_test
