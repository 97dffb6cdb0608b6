/*
 * Picks the transport from the name, opens its descriptor and wraps it in a DescriptorLine of the
 * matching kind.
 */
#include "platform/host/real_line.h"

#include "platform/host/serial_device.h"
#include "platform/host/tcp_socket.h"

namespace host {

std::unique_ptr<DescriptorLine> open_real_line(const std::string &name, std::string &error) {
  const std::string tcp_prefix = "tcp:";
  // Searching back from position 0 can match only at the start, so tcp: later in a path does not
  // count.
  if (name.rfind(tcp_prefix, 0) == 0) {
    HostPort where;
    if (!split_host_port(name.substr(tcp_prefix.size()), where)) {
      error = "expected tcp:HOST:PORT";
      return nullptr;
    }
    const int fd = tcp_connect(where, error);
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorLine>(fd, WireKind::Tcp);
  }
  const int fd = serial_device_open(name, error);
  if (fd < 0) return nullptr;
  return std::make_unique<DescriptorLine>(fd, WireKind::SerialDevice);
}

}  // namespace host
