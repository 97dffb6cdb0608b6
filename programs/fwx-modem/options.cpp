/*
 * Turns the command line into an Options value or ends the process. parse_options walks the
 * arguments with getopt_long, hands option values to take_value, and checks which line was named
 * only after the last argument, so --rate may come before or after --listen. Help and version
 * leave through show_and_leave on the spot, before later arguments are looked at, and mistakes
 * leave through usage_error.
 */
#include "programs/fwx-modem/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

#include "images/image_data.h"
#include "platform/host/terminal_text.h"

namespace {

// The 57600 and the 30 s stated here are set in Options and in serve.cpp, and must change with
// them.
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

// Kept apart from the program's other codes: 0 and 1 tell how the run ended, 2 comes from
// usage_error and cannot_serve.
const int kHelpExitCode = 3;

// getopt_long returns these values, so none may be '?' or ':', its error results, and kHelp must
// stay 'h', which the short -h returns.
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

const option kLongOptions[] = {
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

// Compares spellings instead of converting, so "09600" or "9600x" is refused and no number can
// overflow.
uint32_t parse_rate(const std::string &text) {
  for (uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u})
    if (text == std::to_string(rate)) return rate;
  usage_error("--rate must be 9600, 19200, 38400, 57600 or 115200");
}

[[noreturn]] void show_and_leave(int found) {
  if (found == kHelp) {
    std::fputs(kUsage, stdout);
  } else {
    std::puts("fwx-modem " FWX_VERSION);
    // The package it plays unless given --firmware, named as fwx names it.
    if (*FirmwarePackageName) std::printf("firmware package: %s\n", FirmwarePackageName);
  }
  std::exit(kHelpExitCode);
}

// An option that takes a value, with its value.
void take_value(int found, const char *value, Options &options, bool &rate_given) {
  // A new option that takes a value needs its case here: without one it would be accepted and its
  // value dropped.
  switch (found) {
    case kPty: options.pty = value; break;
    case kListen: options.listen = value; break;
    case kDevice: options.device = value; break;
    case kRate:
      options.rate = parse_rate(value);
      rate_given = true;
      break;
    case kScenario: options.scenario = value; break;
    case kTrace: options.trace = value; break;
    case kFirmware: options.firmware = value; break;
  }
}

}  // namespace

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr, "fwx-modem: %s\n%s", host::terminal_text(message).c_str(), kUsage);
  std::exit(2);
}

Options parse_options(int argc, char **argv) {
  Options options;
  bool rate_given = false;
  opterr = 0;  // the messages are ours
  // '+': the first argument that is no option ends the options, and is refused.
  int index = 0;
  // The ':' after '+' has a missing value reported as ':' instead of '?'. Since -h is the only
  // short option and leaves at once, index names the long option just read by the time the
  // empty-value message uses it.
  for (int found; (found = getopt_long(argc, argv, "+:h", kLongOptions, &index)) != -1;) {
    if (found == '?') usage_error(std::string("unknown option ") + argv[optind - 1]);
    if (found == ':') usage_error(std::string(argv[optind - 1]) + " needs a value");
    if (found == kHelp || found == kVersion) show_and_leave(found);
    if (found == kBackground) {
      options.background = true;
      continue;
    }
    // An empty scenario is the healthy modem; every other value must say something.
    if (!*optarg && found != kScenario)
      usage_error(std::string("--") + kLongOptions[index].name + " needs a value");
    take_value(found, optarg, options, rate_given);
  }
  if (optind < argc) usage_error(std::string("unknown option ") + argv[optind]);
  // Empty values were refused in the loop, so a non-empty string means the option was given. --pty
  // a --pty b counts as one line, and the last value stands.
  const int lines = !options.pty.empty() + !options.listen.empty() + !options.device.empty();
  if (lines != 1) usage_error("give exactly one of --pty, --listen, --device");
  // The rate alone cannot tell, as it holds 57600 by default: --listen without --rate leaves
  // fixed_rate 0, --listen with --rate 9600 makes it 9600.
  if (rate_given && !options.listen.empty()) options.fixed_rate = options.rate;
  return options;
}
