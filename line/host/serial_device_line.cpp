#include "line/host/serial_device_line.h"

#include "line/host/serial_device.h"

namespace host {

namespace {

// At most this many bytes may sit in the kernel and the adapter.
constexpr int kMostQueued = 1;

}  // namespace

SerialDeviceLine::SerialDeviceLine(int fd) : DescriptorLine(fd), paces_itself_(!serial_device_is_pty(fd)) {}

int SerialDeviceLine::queued() const { return serial_device_queued(fd()); }

// A pty's queue is always empty: no need to ask.
int SerialDeviceLine::most_queued() const { return paces_itself_ ? kMostQueued : -1; }

// What the driver cannot tell of (an adapter's own buffer) the switch
// itself still waits for: a few characters at most.
bool SerialDeviceLine::drained() { return lost() || serial_device_sent_all(fd()); }

void SerialDeviceLine::set_rate(uint32_t bit_rate) {
  if (!lost()) serial_device_set_rate(fd(), bit_rate);
}

void SerialDeviceLine::set_modem_lines(bool dtr, bool rts) {
  if (!lost()) serial_device_set_modem_lines(fd(), dtr, rts);
}

void SerialDeviceLine::close() {
  const int fd = release();
  if (fd >= 0) serial_device_close(fd);
}

}  // namespace host
