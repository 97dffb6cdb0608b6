// fwx on Linux: the core on the emulated PC, with the simulated modem, a
// serial device or a TCP peer on its line.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "images/firmware_package.h"
#include "line/host/line_trace.h"
#include "line/host/open_line.h"
#include "line/host/real_line.h"
#include "line/host/serial_device.h"
#include "line/host/traced_peer.h"
#include "line/host/wait_readable.h"
#include "modem/modem.h"
#include "platform/host/key_input.h"
#include "platform/host/process_exit.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_renderer.h"
#include "platform/host/terminal_text.h"
#include "platform/pc/machine.h"
#include "programs/fwx/described_uart.h"
#include "programs/fwx/host_settings.h"
#include "programs/fwx/identify.h"
#include "programs/fwx/linux_options.h"
#include "programs/fwx/own_terminal.h"
#include "programs/fwx/run_report.h"
#include "programs/fwx/sent_image_bytes.h"
#include "programs/fwx/uart_drain.h"
#include "run/run_driver.h"
#include "run/settings.h"

namespace {

// Draws the emulated PC's console on the terminal, when the process has one.
void show_console_on_terminal(pc::Machine &machine,
                              std::optional<host::TerminalRenderer> &renderer) {
  if (!host::terminal_open()) return;
  renderer.emplace(machine, host::terminal_write, host::terminal_adds_return());
  machine.set_console_observer(&*renderer);
  host::on_process_exit([&renderer] { renderer->finish(); });
}

[[noreturn]] void refuse_to_start(host::RunReport &report, const std::string &cause,
                                  const std::string &message) {
  report.refused(cause, message);
  host::terminal_restore();
  std::exit(2);
}

// The emulated PC's idle hook: puts out the line's bytes that are due,
// sleeps until a key or a line byte arrives or the time is up, and feeds in
// what came. `line` is null on the simulated modem, which needs no waiting on.
void wait_for_input(pc::Machine &machine, host::KeyInput &keys, host::RealLine *line,
                    line::Picos max_wait) {
  if (line) line->write_due(machine.now());
  const int line_fd = line ? line->fd() : -1;
  // Bit 0 for the keys, bit 1 for the line, as listed.
  const unsigned ready = host::wait_readable({keys.prepare_wait(), line_fd}, max_wait);
  if (ready & 1) keys.read_keys();
  if (ready & 2) line->pump(machine.input_time());
}

// A lost line is told at once; with nothing real attached any more, the
// emulated PC goes on in virtual time, so the core's own time-outs run out
// at once and give the exit code of a silent modem.
void report_lost_line(pc::Machine &machine, const std::string &line, host::LineTrace *trace,
                      const std::string &reason, line::Picos at) {
  std::fprintf(stderr, "fwx: line %s lost: %s\n", host::terminal_text(line).c_str(),
               host::terminal_text(reason).c_str());
  if (trace) trace->lost(reason, at);
  machine.continue_on_virtual_clock();
}

}  // namespace

int main(int argc, char **argv) {
  // A peer that hangs up must look like a silent modem, not end the program.
  signal(SIGPIPE, SIG_IGN);
  std::optional<host::TerminalRenderer> renderer;
  const host::LinuxOption option = host::linux_option(argc - 1, argv + 1);
  if (option == host::LinuxOption::Help || option == host::LinuxOption::Version) {
    show_console_on_terminal(pc::Machine::boot(pc::ClockMode::Virtual), renderer);
    host::show_linux_option(option);
    process_exit(host::kLinuxOptionExitCode);
  }

  host::HostSettings settings;
  if (const auto uart = host::described_uart(argc - 1, argv + 1))
    host::place_uart(settings.uarts, *uart);
  std::string setting_error, error;
  const bool settings_read = host::read_host_settings(std::getenv, settings, setting_error);
  host::RunReport run_report(settings.line, option == host::LinuxOption::Identify
                                                ? host::RunMode::Identify
                                                : host::RunMode::Download);
  // Opened first: a report that cannot be written stops the run before the line is touched.
  if (!settings.report_path.empty() && !run_report.open_file(settings.report_path, error) &&
      settings_read)
    refuse_to_start(run_report, "report_not_opened",
                    "cannot open report " + settings.report_path + ": " + error);
  if (!settings_read) refuse_to_start(run_report, "bad_setting", setting_error);
  if (!settings.simulated_line() && host::is_own_terminal(settings.line))
    refuse_to_start(run_report, "own_terminal", "line " + settings.line + " is fwx's own terminal");

  // Opened before the line, so nothing goes over it untraced.
  std::unique_ptr<host::LineTrace> trace;
  if (!settings.trace_path.empty()) {
    const host::TraceTime time =
        settings.clock == pc::ClockMode::Virtual ? host::TraceTime::Emulated
                                                 : host::TraceTime::EmulatedRealClock;
    trace = host::LineTrace::create(settings.trace_path, "fwx", settings.line, time, error, FirmwarePackageName);
    if (!trace) refuse_to_start(run_report, "trace_not_opened", error);
  }

  // Opened before anything runs, so a wrong line costs nothing.
  std::unique_ptr<host::RealLine> real_line;
  if (!settings.simulated_line()) {
    real_line = host::open_real_line(settings.line, error);
    if (!real_line) {
      const bool in_use = error == host::kDeviceInUse;
      const std::string reason = in_use ? settings.line + " is in use by another program"
                                        : "cannot open line " + settings.line + ": " + error;
      if (trace) trace->not_opened(reason);
      refuse_to_start(run_report, in_use ? "line_in_use" : "line_not_opened", reason);
    }
  }

  pc::Machine &machine = pc::Machine::boot(settings.clock, settings.uarts);

  std::optional<modem::Modem> simulated_modem;
  line::Peer *line = real_line.get();
  if (!line) line = &simulated_modem.emplace(settings.scenario);
  std::optional<host::TracedPeer> traced_line;
  if (trace) {
    trace->event("open " + settings.line, machine.now());
    line = &traced_line.emplace(*line, *trace);
  }
  host::SentImageBytes sent(*line, real_line ? std::function([&] { return real_line->bytes_written(); })
                                            : nullptr);
  machine.attach_line(&sent);
  run_report.watch(machine, real_line.get(), simulated_modem ? &*simulated_modem : nullptr, sent);
  if (trace)
    machine.on_lateness([&](line::Picos lag, line::Picos at) { trace->late(lag, at); });
  if (real_line) {
    // A line whose kernel sends at the line rate is fed a byte at a time; one
    // that takes bursts gets what a wakeup catches up on (a batch window and
    // the wakeup's own lateness) in one write.
    if (real_line->takes_bursts()) {
      real_line->gather_writes(2 * pc::kRealClockBatch);
    } else {
      machine.set_real_clock_batch(0);
    }
    real_line->on_lost([&](const std::string &reason, line::Picos at) {
      report_lost_line(machine, settings.line, trace.get(), reason, at);
      run_report.line_lost(reason);
    });
    // A far UART that obeys the modem's XOFF stops at once, however far away.
    real_line->watch_flow_control([] { return (RunFlags.honour_xon_xoff & 1) != 0; });
  }

  // What the core handed to the UART reaches the line before it is closed,
  // and the trace is closed after it, with those bytes in it.
  host::on_process_exit([&] {
    host::let_uarts_drain(machine);
    if (real_line) real_line->finish();
    if (trace) trace->close(machine.now());
  });

  show_console_on_terminal(machine, renderer);

  host::KeyInput keys(machine);
  machine.set_idle_hook(
      [&](line::Picos max_wait) { wait_for_input(machine, keys, real_line.get(), max_wait); });

  host::on_process_exit([&] { run_report.finish(host::process_exit_code()); });

  if (option == host::LinuxOption::Identify) host::run_identify(argc - 1, argv + 1);
  run_fwx(argc - 1, argv + 1);
}
