#include "run/settings.h"

namespace {

// What a command line that says nothing leaves: COM2 at 57600 bit/s, a
// verbose run, no other flag set.
constexpr PortSettingsRecord kStartPortSettings = {2, 3, 0x2F8, 576, 2};
constexpr int16_t kStartVerbose = 1;

}  // namespace

PortSettingsRecord PortSettings = kStartPortSettings;
RunFlagsRecord RunFlags = {kStartVerbose, 0, 0, 0, 0};

void reset_settings_state(void) {
  PortSettings = kStartPortSettings;
  RunFlags = {kStartVerbose, 0, 0, 0, 0};
}
