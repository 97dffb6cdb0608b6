#include "line/host/open_line.h"

#include <cctype>

#include "line/host/rfc2217_line.h"
#include "line/host/serial_device.h"
#include "line/host/serial_device_line.h"
#include "line/host/tcp_line.h"
#include "line/host/tcp_socket.h"

namespace host {

namespace {

struct Remote {
  const char *prefix;
  bool com_port;  // telnet with COM-PORT-OPTION
};

// Longer spellings first: "rfc2217://" also starts with "rfc2217:".
constexpr Remote kRemotes[] = {
    {"tcp:", false},
    {"socket://", false},
    {"rfc2217://", true},
    {"rfc2217:", true},
};

// How long the server may take to agree COM-PORT-OPTION.
constexpr int kNegotiationWaitMs = 3000;

// "scheme://" at the start of `name`, or empty: a URL rather than a path.
std::string url_scheme(const std::string &name) {
  const size_t end = name.find("://");
  if (end == std::string::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(name[0])))
    return "";
  for (size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return name.substr(0, end + 3);
}

std::unique_ptr<line::LineDevice> open_remote(const Remote &remote, const std::string &address,
                                              std::string &error) {
  HostPort where;
  if (!split_host_port(address, where)) {
    error = std::string("expected ") + remote.prefix + "HOST:PORT";
    return nullptr;
  }
  const int fd = tcp_connect(where, error);
  if (fd < 0) return nullptr;
  // A plain TCP peer that opens with telnet negotiation is told of.
  if (!remote.com_port) return std::make_unique<TcpLine>(fd, true);
  auto port = std::make_unique<Rfc2217Line>(fd);
  if (!port->negotiate(kNegotiationWaitMs, error)) return nullptr;
  return port;
}

}  // namespace

std::unique_ptr<line::LineDevice> open_line_device(const std::string &name, std::string &error) {
  const std::string scheme = url_scheme(name);
  for (const Remote &remote : kRemotes) {
    const std::string prefix = remote.prefix;
    // "tcp://" is a scheme of its own, not "tcp:" with "//" before the host.
    if (name.rfind(prefix, 0) == 0 && (scheme.empty() || scheme == prefix))
      return open_remote(remote, name.substr(prefix.size()), error);
  }
  if (!scheme.empty()) {
    error = "unknown scheme " + scheme +
            "; expected tcp:HOST:PORT, socket://HOST:PORT or rfc2217:HOST:PORT";
    return nullptr;
  }
  return open_serial_device_line(name, error);
}

std::unique_ptr<RealLine> open_real_line(const std::string &name, std::string &error) {
  std::unique_ptr<line::LineDevice> device = open_line_device(name, error);
  return device ? std::make_unique<RealLine>(std::move(device)) : nullptr;
}

std::unique_ptr<PtyLine> open_pty_line(const std::string &link, std::string &error) {
  auto pty = std::make_unique<PtyLink>(link, error);
  if (pty->master() < 0) return nullptr;
  return std::make_unique<PtyLine>(std::move(pty));
}

std::unique_ptr<line::LineDevice> accept_tcp_line(int listener, std::string &error) {
  const int fd = tcp_accept(listener, error);
  return fd < 0 ? nullptr : std::make_unique<TcpLine>(fd, false);
}

std::unique_ptr<line::LineDevice> open_serial_device_line(const std::string &path, std::string &error) {
  const int fd = serial_device_open(path, error);
  return fd < 0 ? nullptr : std::make_unique<SerialDeviceLine>(fd);
}

}  // namespace host
