// fwx on Linux: the core on the emulated PC, with the simulated modem, a
// serial device or a TCP peer on its line.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "images/image_data.h"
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

// The settings of this run: the UART described on the command line, then the
// environment's; false with the reason in `error`, the line and the report
// file's name read all the same.
bool read_settings(int argc, char **argv, host::HostSettings &settings, std::string &error) {
  if (const auto uart = host::described_uart(argc - 1, argv + 1))
    host::place_uart(settings.uarts, *uart);
  return host::read_host_settings(std::getenv, settings, error);
}

// The report file is opened first, so that a run refused for a setting is
// reported too, and one that cannot be written stops the run before the
// line is touched.
void check_settings(const host::HostSettings &settings, bool settings_read, const std::string &setting_error,
                    host::RunReport &run_report) {
  std::string error;
  if (!settings.report_path.empty() && !run_report.open_file(settings.report_path, error) && settings_read)
    refuse_to_start(run_report, "report_not_opened",
                    "cannot open report " + settings.report_path + ": " + error);
  if (!settings_read) refuse_to_start(run_report, "bad_setting", setting_error);
  if (!settings.simulated_line() && host::is_own_terminal(settings.line))
    refuse_to_start(run_report, "own_terminal", "line " + settings.line + " is fwx's own terminal");
}

// Opened before the line, so nothing goes over it untraced.
std::unique_ptr<host::LineTrace> open_trace(const host::HostSettings &settings, host::RunReport &run_report) {
  if (settings.trace_path.empty()) return nullptr;
  const host::TraceTime time = settings.clock == pc::ClockMode::Virtual ? host::TraceTime::Emulated
                                                                         : host::TraceTime::EmulatedRealClock;
  std::string error;
  auto trace = host::LineTrace::create(settings.trace_path, "fwx", settings.line, time, error, FirmwarePackageName);
  if (!trace) refuse_to_start(run_report, "trace_not_opened", error);
  return trace;
}

// Opened before anything runs, so a wrong line costs nothing. Null for the
// simulated modem.
std::unique_ptr<host::RealLine> open_line(const host::HostSettings &settings, host::LineTrace *trace,
                                          host::RunReport &run_report) {
  if (settings.simulated_line()) return nullptr;
  std::string error;
  auto real_line = host::open_real_line(settings.line, error);
  if (!real_line) {
    const bool in_use = error == host::kDeviceInUse;
    const std::string reason = in_use ? settings.line + " is in use by another program"
                                      : "cannot open line " + settings.line + ": " + error;
    if (trace) trace->not_opened(reason);
    refuse_to_start(run_report, in_use ? "line_in_use" : "line_not_opened", reason);
  }
  return real_line;
}

// What hangs on the emulated UARTs: the real line or the simulated modem,
// behind the trace when there is one, and the count of image bytes in front.
struct AttachedLine {
  std::optional<modem::Modem> simulated_modem;
  std::optional<host::TracedPeer> traced;
  std::optional<host::SentImageBytes> sent;
};

void attach_line(pc::Machine &machine, const host::HostSettings &settings, host::RealLine *real_line,
                 host::LineTrace *trace, AttachedLine &attached) {
  line::Peer *line = real_line;
  if (!line) line = &attached.simulated_modem.emplace(settings.scenario);
  if (trace) {
    trace->event("open " + settings.line, machine.now());
    line = &attached.traced.emplace(*line, *trace);
    machine.on_lateness([trace](line::Picos lag, line::Picos at) { trace->late(lag, at); });
  }
  if (real_line) {
    attached.sent.emplace(*line, [real_line] { return real_line->bytes_left(); });
  } else {
    attached.sent.emplace(*line);
  }
  machine.attach_line(&*attached.sent);
}

void set_up_real_line(pc::Machine &machine, const host::HostSettings &settings, host::RealLine &real_line,
                      host::LineTrace *trace, host::RunReport &run_report) {
  // A line whose kernel sends at the line rate is fed a byte at a time; one
  // that takes bursts gets what a wakeup catches up on (a batch window and
  // the wakeup's own lateness) in one write.
  if (real_line.takes_bursts()) {
    real_line.gather_writes(2 * pc::kRealClockBatch);
  } else {
    machine.set_real_clock_batch(0);
  }
  real_line.on_lost([&machine, &settings, trace, &run_report](const std::string &reason, line::Picos at) {
    report_lost_line(machine, settings.line, trace, reason, at);
    run_report.line_lost(reason);
  });
  // A far UART that obeys the modem's XOFF stops at once, however far away.
  real_line.watch_flow_control([] { return (RunFlags.honour_xon_xoff & 1) != 0; });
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
  std::string setting_error;
  const bool settings_read = read_settings(argc, argv, settings, setting_error);
  host::RunReport run_report(settings.line, option == host::LinuxOption::Identify ? host::RunMode::Identify
                                                                                : host::RunMode::Download);
  check_settings(settings, settings_read, setting_error, run_report);
  const std::unique_ptr<host::LineTrace> trace = open_trace(settings, run_report);
  const std::unique_ptr<host::RealLine> real_line = open_line(settings, trace.get(), run_report);

  // The one reset: the emulated PC and the core on it as at boot.
  pc::Machine &machine = pc::Machine::boot(settings.clock, settings.uarts);
  AttachedLine attached;
  attach_line(machine, settings, real_line.get(), trace.get(), attached);
  run_report.watch(machine, real_line.get(), attached.simulated_modem ? &*attached.simulated_modem : nullptr,
                   *attached.sent);
  if (real_line) set_up_real_line(machine, settings, *real_line, trace.get(), run_report);

  // What the core handed to the UART reaches the line before it is closed,
  // and the trace is closed after it, with those bytes in it.
  host::on_process_exit([&] {
    host::let_uarts_drain(machine);
    if (real_line) real_line->finish(machine.now());
    if (trace) trace->close(machine.now());
  });

  show_console_on_terminal(machine, renderer);

  host::KeyInput keys(machine);
  machine.set_idle_hook(
      [&](line::Picos max_wait) { wait_for_input(machine, keys, real_line.get(), max_wait); });

  host::on_process_exit([&] { run_report.finish(host::process_exit_code()); });

  const int argument_count = argc - 1;
  const char *const *arguments = argv + 1;
  process_exit(option == host::LinuxOption::Identify ? host::run_identify(argument_count, arguments)
                                                     : run_fwx(argument_count, arguments));
}
