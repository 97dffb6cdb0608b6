// termios for both ends of a serial line: the device fwx talks through and
// the port or pty fwx-modem serves.
#ifndef FWX_HOST_SERIAL_DEVICE_H
#define FWX_HOST_SERIAL_DEVICE_H

#include <cstdint>
#include <string>

namespace host {

// Opens a tty for raw 8N1 without kernel flow control, non-blocking.
// Returns the descriptor, or -1 with the reason in `error`.
int serial_device_open(const std::string &path, std::string &error);
// Puts an open tty into raw 8N1 without flow control.
bool serial_device_make_raw(int fd);
// Waits for what is already written to leave at the old rate, then switches.
void serial_device_set_rate(int fd, uint32_t bit_rate);
// The rate the tty is set to; 0 when it has none (a pty that carries none).
uint32_t serial_device_rate(int fd);
void serial_device_set_modem_lines(int fd, bool dtr, bool rts);
// A pty's slave side: nothing paces what is written to it.
bool serial_device_is_pty(int fd);
// Bytes written but not yet gone from the kernel's output queue.
int serial_device_queued(int fd);

}  // namespace host

#endif
