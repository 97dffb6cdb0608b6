// fwx on Linux: the core on the emulated PC, with the simulated modem, a
// serial device or a TCP peer on its line.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "modem/modem.h"
#include "platform/host/descriptor_line.h"
#include "platform/host/key_input.h"
#include "platform/host/pc_report.h"
#include "platform/host/process_exit.h"
#include "platform/host/real_line.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_renderer.h"
#include "platform/host/wait_readable.h"
#include "platform/pc/machine.h"
#include "programs/fwx/host_settings.h"
#include "run/run_driver.h"

namespace {

[[noreturn]] void refuse_to_start(const std::string &message) {
  std::fprintf(stderr, "fwx: %s\n", message.c_str());
  host::terminal_restore();
  std::exit(2);
}

// The emulated PC's idle hook: sleeps until a key or a line byte arrives or
// the time is up, and feeds in what came. `line` is null on the simulated
// modem, which needs no waiting on.
void wait_for_input(pc::Machine &machine, host::KeyInput &keys, host::DescriptorLine *line,
                    pc::Picos max_wait) {
  const int line_fd = line ? line->fd() : -1;
  const unsigned ready = host::wait_readable({keys.fd(), line_fd}, max_wait);
  if (ready & 1) keys.read_keys();
  if (ready & 2) line->pump(machine.input_time());
}

}  // namespace

int main(int argc, char **argv) {
  // A peer that hangs up must look like a silent modem, not end the program.
  signal(SIGPIPE, SIG_IGN);
  host::HostSettings settings;
  std::string error;
  if (!host::read_host_settings(std::getenv, settings, error)) refuse_to_start(error);

  // Opened before anything runs, so a wrong line costs nothing.
  std::unique_ptr<host::DescriptorLine> real_line;
  if (!settings.simulated_line()) {
    real_line = host::open_real_line(settings.line, error);
    if (!real_line) refuse_to_start("cannot open line " + settings.line + ": " + error);
  }

  pc::Machine &machine = pc::Machine::boot(settings.clock, settings.uarts);
  std::optional<host::PcReport> report;
  if (!settings.report_path.empty()) report.emplace(machine);

  std::optional<modem::Modem> simulated_modem;
  if (real_line) {
    machine.attach_line(real_line.get());
    if (!real_line->takes_bursts()) machine.set_real_clock_batch(0);
  } else {
    simulated_modem.emplace(settings.scenario);
    machine.attach_line(&*simulated_modem);
  }

  std::optional<host::TerminalRenderer> renderer;
  if (host::terminal_open()) {
    renderer.emplace(machine, host::terminal_write);
    machine.set_console_observer(&*renderer);
  }

  host::KeyInput keys(machine);
  machine.set_idle_hook(
      [&](pc::Picos max_wait) { wait_for_input(machine, keys, real_line.get(), max_wait); });

  host::on_process_exit([&] {
    if (!report) return;
    std::optional<bool> flash_matches;
    if (simulated_modem) flash_matches = simulated_modem->flash_matches_modem_code();
    report->write(settings.report_path, flash_matches);
  });
  host::on_process_exit([&] {
    if (renderer) renderer->finish();
  });

  run_fwx(argc - 1, argv + 1);
}
