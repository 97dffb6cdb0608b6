// fwx-modem: the simulated Kelvane modem on a real line, in real time, for
// rehearsing fwx (or a batch file around it) without hardware.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "modem/modem.h"
#include "modem/scenario.h"
#include "platform/host/serial_device.h"
#include "platform/host/tcp_socket.h"
#include "platform/host/wait_readable.h"
#include "platform/host/wire.h"
#include "programs/fwx-modem/pty_link.h"

namespace {

const char kUsage[] =
    "usage: fwx-modem (--pty LINK | --listen HOST:PORT | --device PATH [--rate N])\n"
    "                 [--scenario LIST]\n"
    "  --pty LINK          create a pty and make LINK a symlink to it (FWX_LINE=LINK)\n"
    "  --listen HOST:PORT  serve one TCP connection (FWX_LINE=tcp:HOST:PORT); port 0 picks one\n"
    "  --device PATH       serve a serial port\n"
    "  --rate N            the port's speed until fwx's attention arrives (default 57600;\n"
    "                      a real port cannot autobaud: give fwx the same /b=N)\n"
    "  --scenario LIST     the modem's behaviour, as in FWX_MODEM\n";

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

[[noreturn]] void cannot_serve(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n", message.c_str());
  std::exit(2);
}

struct Options {
  std::string pty, listen, device, scenario;
  uint32_t rate = 57600;  // a serial port's speed while it waits for the attention
};

uint32_t parse_rate(const std::string &text) {
  for (uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u})
    if (text == std::to_string(rate)) return rate;
  usage_error("--rate must be 9600, 19200, 38400, 57600 or 115200");
}

Options parse_options(int argc, char **argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    std::string rate;
    std::string *value = option == "--rate"       ? &rate
                         : option == "--pty"      ? &options.pty
                         : option == "--listen"   ? &options.listen
                         : option == "--device"   ? &options.device
                         : option == "--scenario" ? &options.scenario
                                                  : nullptr;
    if (!value) usage_error("unknown option " + option);
    // An empty scenario is the healthy modem; every other value must say something.
    if (i + 1 == argc || (!*argv[i + 1] && value != &options.scenario))
      usage_error(option + " needs a value");
    *value = argv[++i];
    if (value == &rate) options.rate = parse_rate(rate);
  }
  const int lines = !options.pty.empty() + !options.listen.empty() + !options.device.empty();
  if (lines != 1) usage_error("give exactly one of --pty, --listen, --device");
  return options;
}

// The fastest rate of the line, the spacing of bytes when nothing tells the rate.
constexpr uint32_t kFastestRate = 115200;

// How long bytes streaming in wait to be taken together: a wakeup per batch,
// not per byte. The modem's answers are late by as much at worst.
constexpr pc::Picos kStreamBatch = pc::kPicosPerSecond / 500;

pc::Picos monotonic_now() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return pc::Picos(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) * 1000;
}

// The modem's bytes go out on the wire at the rate it sends them.
class WireSink : public pc::LineSink {
 public:
  explicit WireSink(host::Wire &wire) : wire_(wire) {}
  void arrive(uint8_t byte, uint32_t bit_rate, pc::Picos at) override {
    wire_.set_rate(bit_rate);
    wire_.send(byte, at);
  }

 private:
  host::Wire &wire_;
};

// One line per phase that took image bytes, printed when its verdict goes
// out, or at the end when none did.
class PhaseReporter {
 public:
  void check(const modem::Modem &modem, bool at_end) {
    report(modem.stats(modem::Phase::Loader), "loader", loader_, at_end);
    report(modem.stats(modem::Phase::Code), "modem code", code_, at_end);
  }

 private:
  static void report(const modem::PhaseStats &stats, const char *name, pc::Picos &printed,
                     bool at_end) {
    // A phase is known by the time of its first byte.
    if (stats.image_bytes == 0 || stats.first_byte == printed) return;
    if (!stats.verdict && !at_end) return;
    const double seconds = double(stats.last_byte - stats.first_byte) / double(pc::kPicosPerSecond);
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

  pc::Picos loader_ = pc::kNever;
  pc::Picos code_ = pc::kNever;
};

// Serves the modem on the wire until the other side goes away.
void serve(modem::Modem &modem, host::Wire &wire, host::WireKind kind, host::PtyLink *pty,
           uint32_t attention_rate) {
  WireSink sink(wire);
  PhaseReporter reporter;
  while (!wire.dropped()) {
    const pc::Picos now = monotonic_now();
    // A pty carries the rate the other side set. Elsewhere nothing tells: a
    // modem waiting for the attention autobauds, so it hears it at
    // `attention_rate`, and after that at the rate it expects.
    const uint32_t carried =
        kind == host::WireKind::PtyMaster ? host::serial_device_rate(wire.fd()) : 0;
    uint32_t rate = carried;
    if (!rate)
      rate = modem.state() == modem::ModemState::Command ? attention_rate : modem.listen_rate();
    if (kind == host::WireKind::SerialDevice) wire.set_rate(rate);
    // Bytes over a pty or TCP come as the other side paced them.
    wire.pump(now, kind == host::WireKind::SerialDevice || carried ? rate : kFastestRate);
    uint8_t byte;
    pc::Picos at;
    bool streaming = false;
    while (wire.take(now, byte, at)) {
      if (pty) pty->other_side_arrived();
      modem.receive(byte, rate, at);
      streaming = true;
    }
    modem.advance(now, sink);
    wire.flush(now);
    reporter.check(modem, false);

    // Woken at least once a second, to notice a pty the other side closed.
    // While bytes stream in, more are on their way: sleep a batch window
    // without waiting on the line, and take them all together.
    const pc::Picos next =
        streaming ? now + kStreamBatch : std::min(modem.next_event(), wire.next_event());
    const pc::Picos wait = std::min(next > now ? next - now : 0, pc::kPicosPerSecond);
    if (streaming) {
      host::wait_readable({}, wait);
    } else {
      host::wait_readable({wire.fd()}, wait);
    }
  }
  reporter.check(modem, true);
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse_options(argc, argv);
  const modem::ScenarioParse scenario = modem::parse_scenario(options.scenario);
  if (!scenario.ok()) usage_error("--scenario: " + scenario.error);
  signal(SIGPIPE, SIG_IGN);

  std::string error;
  std::unique_ptr<host::PtyLink> pty;
  int fd = -1;
  host::WireKind kind = host::WireKind::SerialDevice;
  if (!options.pty.empty()) {
    pty = std::make_unique<host::PtyLink>(options.pty, error);
    if (pty->master() < 0) cannot_serve(error);
    fd = pty->master();
    kind = host::WireKind::PtyMaster;
    std::printf("fwx-modem: %s -> %s\n", options.pty.c_str(), pty->slave_path().c_str());
  } else if (!options.listen.empty()) {
    host::HostPort where;
    if (!host::split_host_port(options.listen, where)) usage_error("--listen needs HOST:PORT");
    std::string port;
    const int listener = host::tcp_listen(where, port, error);
    if (listener < 0) cannot_serve("cannot listen on " + options.listen + ": " + error);
    std::printf("fwx-modem: listening on %s:%s\n", where.host.c_str(), port.c_str());
    std::fflush(stdout);
    fd = host::tcp_accept(listener, error);
    close(listener);
    if (fd < 0) cannot_serve("cannot accept a connection: " + error);
    kind = host::WireKind::Tcp;
  } else {
    fd = host::serial_device_open(options.device, error);
    if (fd < 0) cannot_serve("cannot open " + options.device + ": " + error);
    std::printf("fwx-modem: serving %s\n", options.device.c_str());
  }
  std::fflush(stdout);

  modem::Modem modem(scenario.scenario);
  {
    host::Wire wire(fd, kind);
    serve(modem, wire, kind, pty.get(), options.device.empty() ? kFastestRate : options.rate);
  }
  const bool verified = modem.flash_matches_modem_code();
  std::printf("flash %s the carried modem code\n", verified ? "holds exactly" : "does not hold");
  return verified ? 0 : 1;
}
