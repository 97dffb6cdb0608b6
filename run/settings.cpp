#include "run/settings.h"

// COM2 at 57600 bit/s when the command line says nothing else.
PortSettingsRecord PortSettings = {2, 3, 0x2F8, 576, 2};

RunFlagsRecord RunFlags = {1, 0, 0, 0, 0};
