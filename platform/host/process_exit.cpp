#include "platform/host/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/platform.h"

namespace host {

namespace {

std::vector<std::function<void()>> &exit_steps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

}  // namespace

void on_process_exit(std::function<void()> step) { exit_steps().push_back(std::move(step)); }

}  // namespace host

void process_exit(int code) {
  // Taken out first, so a step that fails and exits again cannot loop.
  auto steps = std::move(host::exit_steps());
  host::exit_steps().clear();
  for (auto &step : steps) step();
  host::terminal_restore();
  std::fflush(stdout);
  std::exit(code & 0xFF);
}
