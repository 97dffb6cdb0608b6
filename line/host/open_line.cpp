#include "line/host/open_line.h"

#include <unistd.h>

#include <cctype>

#include "line/host/rfc2217_port.h"
#include "line/host/serial_device.h"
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

std::unique_ptr<RealLine> open_remote(const Remote &remote, const std::string &address,
                                            std::string &error) {
  HostPort where;
  if (!split_host_port(address, where)) {
    error = std::string("expected ") + remote.prefix + "HOST:PORT";
    return nullptr;
  }
  const int fd = tcp_connect(where, error);
  if (fd < 0) return nullptr;
  if (!remote.com_port) return std::make_unique<RealLine>(fd, WireKind::Tcp);
  auto port = std::make_unique<Rfc2217Port>(fd);
  if (!port->open(kNegotiationWaitMs, error)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<RealLine>(fd, WireKind::Tcp, std::move(port));
}

}  // namespace

std::unique_ptr<RealLine> open_real_line(const std::string &name, std::string &error) {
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
  const int fd = serial_device_open(name, error);
  if (fd < 0) return nullptr;
  return std::make_unique<RealLine>(fd, WireKind::SerialDevice);
}

}  // namespace host
