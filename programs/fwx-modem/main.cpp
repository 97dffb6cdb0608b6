// fwx-modem: the simulated Kelvane modem on a real line, in real time, for
// rehearsing fwx (or a batch file around it) without hardware.
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "images/firmware_package.h"
#include "line/host/line_trace.h"
#include "line/host/pty_link.h"
#include "line/host/serial_device.h"
#include "line/host/tcp_socket.h"
#include "line/host/traced_peer.h"
#include "line/host/wait_readable.h"
#include "line/host/wire.h"
#include "modem/modem.h"
#include "modem/scenario.h"
#include "modem/uart_sampling.h"
#include "programs/fwx-modem/background.h"
#include "programs/fwx-modem/own_lateness.h"
#include "programs/fwx-modem/package_release.h"

namespace {

const char kUsage[] =
    "usage: fwx-modem (--pty LINK | --listen HOST:PORT | --device PATH [--rate N])\n"
    "                 [--scenario LIST] [--firmware DIR] [--trace FILE] [--background]\n"
    "  --pty LINK          create a pty and make LINK a symlink to it (FWX_LINE=LINK)\n"
    "  --listen HOST:PORT  serve one TCP connection (FWX_LINE=tcp:HOST:PORT); port 0 picks one\n"
    "  --device PATH       serve a serial port\n"
    "  --rate N            with --device: the port's speed until fwx's attention arrives\n"
    "                      (default 57600; a real port cannot autobaud: give fwx the same\n"
    "                      /b=N); with --listen: the line's one rate, as behind a raw\n"
    "                      terminal server: bytes sent at any other rate arrive garbled\n"
    "  --scenario LIST     the modem's behaviour, as in FWX_MODEM\n"
    "  --firmware DIR      play the modem of the firmware package in DIR (its values and\n"
    "                      images) instead of the one fwx-modem was built with\n"
    "  --trace FILE        write a trace of the wire to FILE, as FWX_TRACE does for fwx:\n"
    "                      every byte each way with its time and rate, a line per burst\n"
    "  --background        return once the line exists and serve from a child process,\n"
    "                      which ends with its peer (on a pty or TCP also after 30 s\n"
    "                      when none came)\n"
    "  -h, --help          this text (exit code 3: 0 is kept for a verified flash)\n"
    "  --version           the version (exit code 3)\n"
    "Each value may also follow its option after '=', as in --rate=115200.\n";

const int kHelpExitCode = 3;

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

[[noreturn]] void cannot_serve(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n", message.c_str());
  std::exit(2);
}

struct Options {
  std::string pty, listen, device, scenario, trace, firmware;
  uint32_t rate = 57600;  // a serial port's speed while it waits for the attention
  uint32_t fixed_rate = 0;  // --listen --rate: the line's only rate; 0 when it has none
  bool background = false;
};

uint32_t parse_rate(const std::string &text) {
  for (uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u})
    if (text == std::to_string(rate)) return rate;
  usage_error("--rate must be 9600, 19200, 38400, 57600 or 115200");
}

Options parse_options(int argc, char **argv) {
  enum {
    kPty = 'p',
    kListen = 'l',
    kDevice = 'd',
    kRate = 'r',
    kScenario = 's',
    kTrace = 't',
    kFirmware = 'f',
    kBackground = 'b',
    kHelp = 'h',
    kVersion = 'v'
  };
  const option long_options[] = {
      {"pty", required_argument, nullptr, kPty},
      {"listen", required_argument, nullptr, kListen},
      {"device", required_argument, nullptr, kDevice},
      {"rate", required_argument, nullptr, kRate},
      {"scenario", required_argument, nullptr, kScenario},
      {"trace", required_argument, nullptr, kTrace},
      {"firmware", required_argument, nullptr, kFirmware},
      {"background", no_argument, nullptr, kBackground},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  bool rate_given = false;
  opterr = 0;  // the messages are ours
  // '+': the first argument that is no option ends the options, and is refused.
  int index = 0;
  for (int found; (found = getopt_long(argc, argv, "+:h", long_options, &index)) != -1;) {
    if (found == '?') usage_error(std::string("unknown option ") + argv[optind - 1]);
    if (found == ':') usage_error(std::string(argv[optind - 1]) + " needs a value");
    const std::string option = std::string("--") + long_options[index].name;
    if (found == kHelp) {
      std::fputs(kUsage, stdout);
      std::exit(kHelpExitCode);
    }
    if (found == kVersion) {
      std::puts("fwx-modem " FWX_VERSION);
      // The package it plays unless given --firmware, named as fwx names it.
      if (*FirmwarePackageName) std::printf("firmware package: %s\n", FirmwarePackageName);
      std::exit(kHelpExitCode);
    }
    if (found == kBackground) {
      options.background = true;
      continue;
    }
    // An empty scenario is the healthy modem; every other value must say something.
    if (!*optarg && found != kScenario) usage_error(option + " needs a value");
    switch (found) {
      case kPty: options.pty = optarg; break;
      case kListen: options.listen = optarg; break;
      case kDevice: options.device = optarg; break;
      case kRate:
        options.rate = parse_rate(optarg);
        rate_given = true;
        break;
      case kScenario: options.scenario = optarg; break;
      case kTrace: options.trace = optarg; break;
      case kFirmware: options.firmware = optarg; break;
    }
  }
  if (optind < argc) usage_error(std::string("unknown option ") + argv[optind]);
  const int lines = !options.pty.empty() + !options.listen.empty() + !options.device.empty();
  if (lines != 1) usage_error("give exactly one of --pty, --listen, --device");
  if (rate_given && !options.listen.empty()) options.fixed_rate = options.rate;
  return options;
}

// The fastest rate of the line, the spacing of bytes when nothing tells the rate.
constexpr uint32_t kFastestRate = 115200;

// How long a modem in the background waits for its peer, so that one whose
// fwx never came does not linger.
constexpr int kPeerWaitSeconds = 30;

// A serial port does not tell when its fwx has gone (over a socat pair or a
// cable without DCD nothing changes): once it came, a line quiet this long
// while the modem has nothing of its own to do means the run is over. fwx
// is never silent for so long towards a modem that is not busy.
constexpr line::Picos kDeviceQuiet = 12 * line::kPicosPerSecond;

void nobody_came() {
  std::fprintf(stderr, "fwx-modem: nobody used the line within %d s\n", kPeerWaitSeconds);
}

// How long bytes streaming in wait to be taken together: a wakeup per batch,
// not per byte, and a few system calls per 35 bytes at 115200 bit/s. The
// modem's answers are late by as much at worst; its XOFF margin, 128 bytes,
// takes 11 ms to fill.
constexpr line::Picos kStreamBatch = line::kPicosPerSecond * 3 / 1000;

line::Picos monotonic_now() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return line::picos(elapsed);
}

// The modem's bytes go out on the wire at the rate it sends them; where the
// line's rate is set at the other end, the UART there hears them at that rate.
class WireSink : public line::LineSink {
 public:
  WireSink(host::Wire &wire, OwnLateness &lateness) : wire_(wire), lateness_(lateness) {}
  void arrive(uint8_t byte, uint32_t bit_rate, line::Picos at) override {
    if (far_rate) byte = modem::sample_at_rate(byte, bit_rate, far_rate);
    if (byte == XOFF || byte == XON) {
      xoff_standing = byte == XOFF;
      lateness_.flow_control(xoff_standing, at, now);
    }
    wire_.set_rate(bit_rate);
    wire_.send(byte, at);
  }
  uint32_t far_rate = 0;  // 0: the other end follows the modem
  bool xoff_standing = false;  // the modem's last flow control byte was XOFF
  line::Picos now = 0;  // when the serve loop lets the modem's bytes go

 private:
  host::Wire &wire_;
  OwnLateness &lateness_;
};

// Losses of either phase so far.
uint64_t overrun_bytes(const modem::Modem &modem) {
  return modem.stats(modem::Phase::Loader).overrun_bytes + modem.stats(modem::Phase::Code).overrun_bytes;
}

// One line per phase that took image bytes, printed when its verdict goes
// out, or at the end when none did.
class PhaseReporter {
 public:
  void check(const modem::Modem &modem, bool at_end) {
    report(modem.stats(modem::Phase::Loader), "loader", loader_, at_end);
    report(modem.stats(modem::Phase::Code), "modem code", code_, at_end);
  }

 private:
  static void report(const modem::PhaseStats &stats, const char *name, line::Picos &printed,
                     bool at_end) {
    // A phase is known by the time of its first byte.
    if (stats.image_bytes == 0 || stats.first_byte == printed) return;
    if (!stats.verdict && !at_end) return;
    const double seconds = double(stats.last_byte - stats.first_byte) / double(line::kPicosPerSecond);
    std::printf("%s: %llu bytes received, %.2f s from first to last image byte, ", name,
                static_cast<unsigned long long>(stats.image_bytes), seconds);
    if (stats.verdict) {
      std::printf("verdict %u\n", unsigned(*stats.verdict));
    } else {
      std::printf("no verdict\n");
    }
    std::fflush(stdout);
    printed = stats.first_byte;
  }

  line::Picos loader_ = line::kNever;
  line::Picos code_ = line::kNever;
};

// Serves the modem on the wire until the other side goes away; one that has
// not come by `give_up_at` is not waited for any longer.
void serve(modem::Modem &modem, host::Wire &wire, host::WireKind kind, host::PtyLink *pty,
           uint32_t attention_rate, uint32_t fixed_rate, host::LineTrace *trace,
           line::Picos give_up_at) {
  std::optional<host::TracedPeer> traced;
  line::Peer &line = trace ? traced.emplace(modem, *trace) : static_cast<line::Peer &>(modem);
  OwnLateness lateness(modem::ReceiveBuffer::kCapacity - modem::ReceiveBuffer::kStopLevel, kStreamBatch);
  WireSink sink(wire, lateness);
  PhaseReporter reporter;
  bool came = false;
  line::Picos last_heard = 0;
  line::Picos planned_wake = 0;
  while (!wire.lost()) {
    const line::Picos now = monotonic_now();
    lateness.woke(planned_wake, now);
    if (kind == host::WireKind::SerialDevice && came && line.next_event() == line::kNever &&
        now - last_heard >= kDeviceQuiet)
      break;
    // A fixed-rate line carries its one rate, a pty the rate the other side
    // set. Elsewhere nothing tells: a modem waiting for the attention
    // autobauds, so it hears it at `attention_rate`, and after that at the
    // rate it expects.
    const uint32_t carried = fixed_rate                              ? fixed_rate
                             : kind == host::WireKind::PtyMaster ? host::serial_device_rate(wire.fd())
                                                                 : 0;
    // A waiting peer has set the pty's rate already: its leaving ends the
    // modem even when it never sent a byte.
    if (give_up_at != line::kNever && carried && !came) {
      came = true;
      if (pty) pty->other_side_arrived();
    }
    if (!came && now >= give_up_at) {
      nobody_came();
      break;
    }
    uint32_t rate = carried;
    if (!rate)
      rate = modem.state() == modem::ModemState::Command ? attention_rate : modem.listen_rate();
    if (kind == host::WireKind::SerialDevice) wire.set_rate(rate);
    if (trace) trace->rate(rate, now);
    // Bytes over a pty or TCP come as the other side paced them. A port in
    // front of the pty that obeys XON/XOFF sends at its rate and stops at
    // the modem's XOFF: the pty's queue is its queue.
    const bool far_flow_control = pty && pty->other_side_obeys_xon_xoff();
    if (!far_flow_control) {
      wire.pump(now, kind == host::WireKind::SerialDevice || carried ? rate : kFastestRate);
    } else if (!sink.xoff_standing) {
      wire.pump(now, rate, kStreamBatch);
    }
    uint8_t byte;
    line::Picos at;
    bool streaming = false;
    while (wire.take(now, byte, at)) {
      lateness.byte_taken(at);
      line.receive(byte, rate, at);
      streaming = true;
      last_heard = now;
    }
    if (streaming && !came) {
      came = true;
      if (pty) pty->other_side_arrived();
    }
    sink.far_rate = carried;
    sink.now = now;
    line.advance(now, sink);
    wire.flush(now);
    if (const auto told = lateness.check(overrun_bytes(modem))) {
      std::fprintf(stderr, "fwx-modem: %s\n", told->c_str());
      if (trace) trace->event(*told, now);
    }
    reporter.check(modem, false);

    // Woken at least once a second, to notice a pty the other side closed.
    // While bytes stream in, more are on their way: sleep a batch window
    // without waiting on the line, and take them all together.
    const line::Picos next =
        streaming ? now + kStreamBatch : std::min(line.next_event(), wire.next_event());
    line::Picos wait = std::min(next > now ? next - now : 0, line::kPicosPerSecond);
    // Bytes left in the pty's queue keep it readable: a batch window's sleep.
    if (far_flow_control) wait = std::min(wait, kStreamBatch);
    planned_wake = now + wait;
    host::wait_readable({streaming || far_flow_control ? -1 : wire.fd()}, wait);
  }
  if (trace && wire.lost()) trace->lost(wire.lost_reason(), monotonic_now());
  reporter.check(modem, true);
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
  monotonic_now();  // the trace's times and the wait for a peer count from here
  const int ready = options.background ? background::split_off() : -1;
  const line::Picos give_up_at =
      options.background ? monotonic_now() + kPeerWaitSeconds * line::kPicosPerSecond : line::kNever;

  // Opened before the line exists, so nothing goes over it untraced.
  std::unique_ptr<host::LineTrace> trace;
  if (!options.trace.empty()) {
    const std::string line = !options.pty.empty()      ? "--pty " + options.pty
                             : !options.listen.empty() ? "--listen " + options.listen
                                                       : "--device " + options.device;
    trace = host::LineTrace::create(options.trace, "fwx-modem", line, host::TraceTime::Wall, error);
    if (!trace) cannot_serve(error);
  }
  // A line that cannot be had is the trace's last word too.
  const auto refuse = [&trace](const std::string &reason) {
    if (trace) trace->not_opened(reason);
    cannot_serve(reason);
  };

  std::unique_ptr<host::PtyLink> pty;
  std::string opened;  // what the trace's open line says
  int fd = -1;
  host::WireKind kind = host::WireKind::SerialDevice;
  if (!options.pty.empty()) {
    pty = std::make_unique<host::PtyLink>(options.pty, error);
    if (pty->master() < 0) refuse(error);
    fd = pty->master();
    kind = host::WireKind::PtyMaster;
    std::printf("fwx-modem: %s -> %s\n", options.pty.c_str(), pty->slave_path().c_str());
    opened = options.pty + " -> " + pty->slave_path();
    background::announce_ready(ready);
  } else if (!options.listen.empty()) {
    host::HostPort where;
    if (!host::split_host_port(options.listen, where)) usage_error("--listen needs HOST:PORT");
    std::string port;
    const int listener = host::tcp_listen(where, port, error);
    if (listener < 0) refuse("cannot listen on " + options.listen + ": " + error);
    std::printf("fwx-modem: listening on %s:%s\n", where.host.c_str(), port.c_str());
    std::fflush(stdout);
    background::announce_ready(ready);
    const line::Picos now = monotonic_now();
    if (give_up_at != line::kNever &&
        !host::wait_readable({listener}, give_up_at > now ? give_up_at - now : 0)) {
      nobody_came();
      return 1;
    }
    fd = host::tcp_accept(listener, error);
    close(listener);
    if (fd < 0) refuse("cannot accept a connection: " + error);
    kind = host::WireKind::Tcp;
    opened = "a connection on " + where.host + ":" + port;
  } else {
    fd = host::serial_device_open(options.device, error);
    if (fd < 0) refuse("cannot open " + options.device + ": " + error);
    std::printf("fwx-modem: serving %s\n", options.device.c_str());
    opened = options.device;
    background::announce_ready(ready);
  }
  std::fflush(stdout);

  modem::Modem modem(scenario.scenario, release);
  if (trace) trace->event("open " + opened, monotonic_now());
  {
    host::Wire wire(fd, kind);
    wire.read_late(true);  // the serve loop sleeps while bytes stream in
    // A serial port's peer may stay silent for long; only a pty can tell it came.
    serve(modem, wire, kind, pty.get(), options.device.empty() ? kFastestRate : options.rate,
          options.fixed_rate, trace.get(), pty ? give_up_at : line::kNever);
  }
  if (trace) trace->close(monotonic_now());
  const bool verified = modem.flash_matches_modem_code();
  std::printf("flash %s the carried modem code\n", verified ? "holds exactly" : "does not hold");
  // What no verdict on the wire can show: the loader as it reached the RAM.
  std::printf("RAM %s the carried loader\n", modem.ram_matches_loader() ? "holds exactly" : "does not hold");
  return verified ? 0 : 1;
}
