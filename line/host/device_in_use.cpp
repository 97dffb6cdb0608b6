// The words for a device or file another program holds locked, shared by the
// serial device and the trace (which the web page has without the device).
#include "line/host/serial_device.h"

namespace host {

const char kDeviceInUse[] = "in use by another program";

}  // namespace host
