// The one place that knows the kinds of line. fwx names its line:
// "tcp:HOST:PORT" (or "socket://HOST:PORT") for raw bytes over TCP,
// "rfc2217:HOST:PORT" (or "rfc2217://HOST:PORT") for a telnet
// COM-PORT-OPTION server, anything else a serial device's path (a pty's
// slave side among them). fwx-modem serves a pty it creates, one TCP
// connection, or a serial device.
#ifndef FWX_HOST_OPEN_LINE_H
#define FWX_HOST_OPEN_LINE_H

#include <memory>
#include <string>

#include "line/host/pty_line.h"
#include "line/host/real_line.h"
#include "line/line_device.h"

namespace host {

// Null with the reason in `error` when the line cannot be opened.
std::unique_ptr<line::LineDevice> open_line_device(const std::string &name, std::string &error);
// The same, as the line on fwx's emulated UART.
std::unique_ptr<RealLine> open_real_line(const std::string &name, std::string &error);

// fwx-modem's lines; null with the reason in `error` when they cannot be had.
// A pty whose slave side the symlink `link` names.
std::unique_ptr<PtyLine> open_pty_line(const std::string &link, std::string &error);
// One connection accepted on `listener` (see tcp_listen).
std::unique_ptr<line::LineDevice> accept_tcp_line(int listener, std::string &error);
// A serial device.
std::unique_ptr<line::LineDevice> open_serial_device_line(const std::string &path, std::string &error);

}  // namespace host

#endif
