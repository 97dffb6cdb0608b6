/*
 * Finds the options that main handles itself before the core starts, and prints the text for help
 * and version. linux_option only picks the option; main then either calls show_linux_option and
 * exits, or carries on to the identify run or the download.
 */
#include "programs/fwx/linux_options.h"

#include <string_view>

#include "images/image_data.h"
#include "platform/platform.h"
#include "run/status.h"

namespace host {

namespace {

// Each entry is one out_line call, and a trailing \n leaves a blank line after it. Keep the comma
// after every string: without it the compiler joins two neighbours into one entry. The columns are
// aligned by hand.
const char *const SettingsLines[] = {
    "Settings on Linux, from the environment :\n",
    "  FWX_LINE=sim            the built-in simulated modem (the default)",
    "  FWX_LINE=PATH           a serial device such as /dev/ttyUSB0, at the /b= rate",
    "  FWX_LINE=tcp:HOST:PORT  raw bytes over TCP (also socket://HOST:PORT)",
    "  FWX_LINE=rfc2217:HOST:PORT",
    "                          a terminal server that follows the rate (RFC 2217)",
    "  FWX_CLOCK=real|virtual  emulated time; virtual runs at once, only on sim",
    "  FWX_MODEM=LIST          the simulated modem's behaviour, e.g. code.verdict=25",
    "  FWX_UART=0xBASE,IRQ     a UART at BASE on IRQ instead of the one the command",
    "                          line describes there: wrong wiring, on purpose",
    "  FWX_TRACE=FILE          a trace of the line: bytes both ways with their time,",
    "                          rates, DTR/RTS and line events",
    "  FWX_REPORT=FILE         one line of JSON per run appended to FILE: exit code,",
    "                          phase, reason, modem identification, bytes sent\n",
    "Dry run on Linux :\n",
    "  fwx --identify [/c=n /b=rate ...]",
    "                          the handshake up to the modem's identification, then",
    "                          the refusal byte: no image is sent and the modem keeps",
    "                          its firmware. Prints the identification and whether",
    "                          this fwx would program that modem (exit code 0), else",
    "                          exits with the handshake's status (13, 15, 16, 18)\n",
    "Exit code : 0 after a verified download, 2 when a setting or the line cannot",
    "            be used, 3 after /?, --help and --version, else the final status",
    "            code (see man fwx)",
};

}  // namespace

// The match is exact and case-sensitive, and the earliest argument wins: "--version --help" gives
// Version, and "--identify --help" gives Identify, so no help is shown by this path.
LinuxOption linux_option(int argc, const char *const *argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return LinuxOption::Help;
    if (argument == "--version") return LinuxOption::Version;
    if (argument == "--identify") return LinuxOption::Identify;
  }
  return LinuxOption::None;
}

// Anything but Version gets the help text, so the caller must filter out None and Identify first,
// as main does.
void show_linux_option(LinuxOption option) {
  if (option == LinuxOption::Version) {
    // FWX_VERSION has to be a string literal, because it is joined to "fwx " at compile time.
    out_line("fwx " FWX_VERSION);
    if (*FirmwarePackageName) out_format("firmware package: %s\n", FirmwarePackageName);
    return;
  }
  show_usage();
  for (const char *line : SettingsLines) out_line(line);
}

}  // namespace host
