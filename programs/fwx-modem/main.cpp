// fwx-modem: the simulated Kelvane modem on a real line, in real time, for
// rehearsing fwx (or a batch file around it) without hardware.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "line/host/line_trace.h"
#include "line/host/open_line.h"
#include "line/host/tcp_socket.h"
#include "line/host/wait_readable.h"
#include "modem/modem.h"
#include "modem/scenario.h"
#include "platform/host/terminal_text.h"
#include "programs/fwx-modem/background.h"
#include "programs/fwx-modem/options.h"
#include "programs/fwx-modem/package_release.h"
#include "programs/fwx-modem/serve.h"

namespace {

// The niceness it asks for; without the right to, it runs as started.
constexpr int kAheadOfOthers = -10;

[[noreturn]] void cannot_serve(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n", host::terminal_text(message).c_str());
  std::exit(2);
}

// The line the options name, once it exists; null when nobody came to it.
struct ServedLine {
  std::unique_ptr<line::LineDevice> device;
  std::string opened;  // what the trace's open line says
  line::Picos give_up_at = line::kNever;  // see ServeSettings
};

using Refusal = std::function<void(const std::string &reason)>;

// Listens, tells the waiting parent, and takes one connection; a modem in
// the background waits for it until `give_up_at`.
ServedLine accept_one(const std::string &address, int ready, line::Picos give_up_at,
                      const Refusal &refuse) {
  host::HostPort where;
  if (!host::split_host_port(address, where)) usage_error("--listen needs HOST:PORT");
  std::string port, error;
  const int listener = host::tcp_listen(where, port, error);
  if (listener < 0) refuse("cannot listen on " + address + ": " + error);
  std::printf("fwx-modem: listening on %s:%s\n", where.host.c_str(), port.c_str());
  std::fflush(stdout);
  background::announce_ready(ready);
  const line::Picos now = monotonic_now();
  ServedLine served;
  if (give_up_at != line::kNever &&
      !host::wait_readable({listener}, give_up_at > now ? give_up_at - now : 0)) {
    nobody_came();
    return served;
  }
  served.device = host::accept_tcp_line(listener, error);
  close(listener);
  if (!served.device) refuse("cannot accept a connection: " + error);
  served.opened = "a connection on " + where.host + ":" + port;
  return served;
}

ServedLine open_served_line(const Options &options, int ready, line::Picos give_up_at,
                            const Refusal &refuse) {
  if (!options.listen.empty()) return accept_one(options.listen, ready, give_up_at, refuse);
  std::string error;
  ServedLine served;
  if (!options.pty.empty()) {
    auto pty = host::open_pty_line(options.pty, error);
    if (!pty) refuse(error);
    std::printf("fwx-modem: %s -> %s\n", host::terminal_text(options.pty).c_str(), pty->slave_path().c_str());
    served.opened = options.pty + " -> " + pty->slave_path();
    // Only a pty tells that its peer came before it sends.
    served.give_up_at = give_up_at;
    served.device = std::move(pty);
  } else {
    served.device = host::open_serial_device_line(options.device, error);
    if (!served.device) refuse("cannot open " + options.device + ": " + error);
    std::printf("fwx-modem: serving %s\n", host::terminal_text(options.device).c_str());
    served.opened = options.device;
  }
  background::announce_ready(ready);
  return served;
}

std::unique_ptr<host::LineTrace> open_trace(const Options &options) {
  if (options.trace.empty()) return nullptr;
  const std::string line = !options.pty.empty()      ? "--pty " + options.pty
                           : !options.listen.empty() ? "--listen " + options.listen
                                                     : "--device " + options.device;
  std::string error;
  auto trace = host::LineTrace::create(options.trace, "fwx-modem", line, host::TraceTime::Wall, error);
  if (!trace) cannot_serve(error);
  return trace;
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse_options(argc, argv);
  std::string error;
  std::shared_ptr<const modem::FirmwareRelease> release = modem::built_firmware();
  if (!options.firmware.empty()) release = read_package_release(options.firmware, error);
  if (!release) cannot_serve("firmware package: " + error);
  const modem::ScenarioParse scenario =
      modem::parse_scenario(options.scenario, modem::healthy_scenario(*release));
  if (!scenario.ok()) usage_error("--scenario: " + scenario.error);
  signal(SIGPIPE, SIG_IGN);
  // A real modem never stalls. Where the host allows it, fwx-modem runs ahead
  // of ordinary processes, so that a loaded machine delays the downloader,
  // which must cope with that, and not the stand-in for the hardware.
  setpriority(PRIO_PROCESS, 0, kAheadOfOthers);
  monotonic_now();  // the trace's times and the wait for a peer count from here
  const int ready = options.background ? background::split_off() : -1;
  const line::Picos give_up_at = options.background ? peer_wait_limit() : line::kNever;

  // Opened before the line exists, so nothing goes over it untraced.
  const std::unique_ptr<host::LineTrace> trace = open_trace(options);
  // A line that cannot be had is the trace's last word too.
  const auto refuse = [&trace](const std::string &reason) {
    if (trace) trace->not_opened(reason);
    cannot_serve(reason);
  };
  ServedLine served = open_served_line(options, ready, give_up_at, refuse);
  if (!served.device) return 1;
  std::fflush(stdout);

  modem::Modem modem(scenario.scenario, release);
  if (trace) trace->event("open " + served.opened, monotonic_now());
  serve(modem, *served.device,
        {options.device.empty() ? kFastestRate : options.rate, options.fixed_rate, served.give_up_at},
        trace.get());
  served.device.reset();
  if (trace) trace->close(monotonic_now());
  const bool verified = modem.flash_matches_modem_code();
  std::printf("flash %s the carried modem code\n", verified ? "holds exactly" : "does not hold");
  // What no verdict on the wire can show: the loader as it reached the RAM.
  std::printf("RAM %s the carried loader\n", modem.ram_matches_loader() ? "holds exactly" : "does not hold");
  return verified ? 0 : 1;
}
