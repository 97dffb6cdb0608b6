#include "programs/fwx-modem/background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace background {

namespace {

[[noreturn]] void cannot_split_off() {
  std::fprintf(stderr, "fwx-modem: cannot go to the background: %s\n", std::strerror(errno));
  std::exit(2);
}

}  // namespace

int split_off() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) cannot_split_off();
  std::fflush(nullptr);  // nothing buffered may come out twice
  const pid_t child = fork();
  if (child < 0) cannot_split_off();
  if (child == 0) {
    close(ready[0]);
    return ready[1];
  }
  close(ready[1]);
  char byte;
  ssize_t got;
  while ((got = read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  if (got == 1) _exit(0);
  // The child gave up before the line existed; it said why.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

void announce_ready(int fd) {
  if (fd < 0) return;
  std::fflush(stdout);  // what the modem said so far comes before the script's next line
  const char byte = 1;
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace background
