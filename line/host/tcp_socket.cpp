/*
 * Opens TCP sockets for a line and reports how much of their output the kernel still holds.
 * Connecting and listening both go through resolve(), which checks the port and yields a list of
 * addresses, tried in order until one works. Connected sockets, dialled or accepted, end up
 * non-blocking and without Nagle's delay, while a listener stays blocking so that tcp_accept can
 * wait on it.
 */
#include "line/host/tcp_socket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace host {

namespace {

// Counts for each address in turn: a name with three silent addresses takes 15 seconds to fail.
constexpr int kConnectTimeoutMs = 5000;

void make_line_like(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A port number, not a service name, and one that fits: resolving "99999"
// would quietly wrap it. Port 0 is only for listening (any free port).
bool port_valid(const HostPort &where, bool passive, std::string &error) {
  const unsigned lowest = passive ? 0 : 1;
  const char *first = where.port.data();
  const char *last = first + where.port.size();
  unsigned number = 0;
  const auto [end, status] = std::from_chars(first, last, number);
  // The whole text must be digits: "80x" stops short of `last`, and "" or "-1" does not parse at
  // all.
  if (status == std::errc() && end == last && number >= lowest && number <= 65535) return true;
  error = "port " + where.port + " is not a number from " + std::to_string(lowest) + " to 65535";
  return false;
}

addrinfo *resolve(const HostPort &where, bool passive, std::string &error) {
  if (!port_valid(where, passive, error)) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo *found = nullptr;
  // An empty host becomes null, which means the wildcard address with AI_PASSIVE and loopback
  // without it. The caller frees the list.
  const int status = getaddrinfo(where.host.empty() ? nullptr : where.host.c_str(),
                                 where.port.c_str(), &hints, &found);
  if (status != 0) {
    error = gai_strerror(status);
    return nullptr;
  }
  return found;
}

// Non-blocking, so an unreachable host cannot hold the start for minutes.
int connect_within(const addrinfo &address, std::string &error) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                        address.ai_protocol);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  int status = connect(fd, address.ai_addr, address.ai_addrlen);
  if (status != 0 && errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    if (poll(&waiting, 1, kConnectTimeoutMs) == 1) {
      // POLLOUT also comes up when the connection was refused, so SO_ERROR gives the real outcome;
      // errno takes it for the shared failure path below.
      socklen_t length = sizeof status;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length);
      errno = status;
    } else {
      status = -1;
      errno = ETIMEDOUT;
    }
  }
  if (status != 0) {
    error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool split_host_port(const std::string &text, HostPort &out) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  out.host = text.substr(0, colon);
  out.port = text.substr(colon + 1);
  // "[::1]:80" gives host "::1", since the resolver takes IPv6 addresses without brackets.
  if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']')
    out.host = out.host.substr(1, out.host.size() - 2);
  return true;
}

int tcp_connect(const HostPort &where, std::string &error) {
  addrinfo *found = resolve(where, false, error);
  if (!found) return -1;
  int fd = -1;
  for (addrinfo *address = found; address && fd < 0; address = address->ai_next)
    fd = connect_within(*address, error);
  freeaddrinfo(found);
  if (fd >= 0) make_line_like(fd);
  return fd;
}

int tcp_listen(const HostPort &where, std::string &bound_port, std::string &error) {
  addrinfo *found = resolve(where, true, error);
  if (!found) return -1;
  int fd = -1;
  for (addrinfo *address = found; address && fd < 0; address = address->ai_next) {
    fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    // Lets a restarted listener bind while connections from the last run linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, address->ai_addr, address->ai_addrlen) != 0 || listen(fd, 1) != 0) {
      error = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  // Asked of the socket itself, because port 0 in the request is replaced by a free one at bind.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
  char port[NI_MAXSERV] = "";
  getnameinfo(reinterpret_cast<sockaddr *>(&bound), length, nullptr, 0, port, sizeof port,
              NI_NUMERICSERV);
  bound_port = port;
  return fd;
}

int tcp_accept(int listener, std::string &error) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  // On Linux an accepted socket does not inherit the listener's file status flags, so they are set
  // here.
  make_line_like(fd);
  return fd;
}

int tcp_unsent(int fd) {
  int unsent = 0;
  // With 100 bytes written, 60 sent and 20 acknowledged, this gives 40 and tcp_unacknowledged 80.
  if (ioctl(fd, SIOCOUTQNSD, &unsent) != 0) return 0;
  return unsent;
}

int tcp_unacknowledged(int fd) {
  int held = 0;
  // A failed query counts as nothing held, which ends the wait in Wire::finish.
  if (ioctl(fd, SIOCOUTQ, &held) != 0) return 0;
  return held;
}

}  // namespace host
