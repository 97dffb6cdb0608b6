// termios for both ends of a serial line: the device fwx talks through and
// the port or pty fwx-modem serves.
#ifndef FWX_HOST_SERIAL_DEVICE_H
#define FWX_HOST_SERIAL_DEVICE_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The reason serial_device_open gives when another program holds the device.
extern const char kDeviceInUse[];

// Takes a tty for this program alone (flock and TIOCEXCL) and opens it for
// raw 8N1 without kernel flow control, non-blocking; its own settings are
// kept to be put back. Returns the descriptor, or -1 with the reason in
// `error`.
int serial_device_open(const std::string &path, std::string &error);
// Lets what is written leave (a second at most), puts the device's own
// settings back, gives it up and closes it.
void serial_device_close(int fd);
// Puts back the own settings of every device still open; safe in a signal
// handler.
void serial_device_restore_all();
// For a device the user may not open: " (the device belongs to group G; add
// yourself to it)" when the user is not in its group, else empty.
std::string group_hint(gid_t device_group, const char *group_name,
                       const std::vector<gid_t> &user_groups);
// Puts an open tty into raw 8N1 without flow control.
bool serial_device_make_raw(int fd);
// Switches once what is written has left at the old rate: at once after
// serial_device_sent_all, else the kernel waits for it.
void serial_device_set_rate(int fd, uint32_t bit_rate);
// The rate the tty is set to; 0 when it has none (a pty that carries none).
uint32_t serial_device_rate(int fd);
void serial_device_set_modem_lines(int fd, bool dtr, bool rts);
// A pty's slave side: nothing paces what is written to it.
bool serial_device_is_pty(int fd);
// Bytes written but not yet gone from the kernel's output queue.
int serial_device_queued(int fd);
// Whether what was written has left: the kernel's queue, and the UART's
// transmitter too where the driver tells (a USB adapter's does not).
bool serial_device_sent_all(int fd);

}  // namespace host

#endif
