#include "programs/fwx/described_uart.h"

#include "run/ascii.h"
#include "run/command_line.h"
#include "run/settings.h"

namespace host {

namespace {

// The usage text and the credits screen are shown as they are parsed, and
// both end the command line before any port is used.
bool shows_a_screen(const char *argument) {
  const char letter = ascii_upper(argument[0] == '/' ? argument[1] : '\0');
  return letter == '?' || letter == CreditsKey[0];
}

}  // namespace

std::optional<pc::UartPlacement> described_uart(int argc, const char *const *argv) {
  const PortSettingsRecord port = PortSettings;
  const RunFlagsRecord flags = RunFlags;
  for (int i = 0; i < argc && !shows_a_screen(argv[i]); ++i)
    if (parse_option(argv[i]) != CONTINUE) break;
  const pc::UartPlacement described{PortSettings.base_address, PortSettings.irq};
  // The core parses the command line again, from the start, when it runs.
  PortSettings = port;
  RunFlags = flags;
  if (described.base == 0 || described.base > 0xFFF8) return std::nullopt;
  return described;
}

}  // namespace host
