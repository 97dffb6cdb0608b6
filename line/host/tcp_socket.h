// TCP for both ends of a line carried over the network: fwx connects,
// fwx-modem listens for one connection.
#ifndef FWX_HOST_TCP_SOCKET_H
#define FWX_HOST_TCP_SOCKET_H

#include <string>

namespace host {

// What the stack has not sent yet is a moment's corking of a burst, not a
// queue draining at the line rate: a burst of the real clock fits in this.
constexpr int kMostUnsentTcp = 64;

struct HostPort {
  std::string host;
  std::string port;
};
// "HOST:PORT" (the last colon splits); false when either part is missing.
bool split_host_port(const std::string &text, HostPort &out);

// Connected, non-blocking, no Nagle delay; -1 with the reason in `error`.
int tcp_connect(const HostPort &where, std::string &error);
// A listening socket; the port actually bound is written back (for port 0).
int tcp_listen(const HostPort &where, std::string &bound_port, std::string &error);
// Waits for one connection and makes it like tcp_connect's.
int tcp_accept(int listener, std::string &error);
// Bytes written but not yet sent on the wire (acknowledgement not awaited).
int tcp_unsent(int fd);
// Bytes written that the peer has not acknowledged yet (sent or not).
int tcp_unacknowledged(int fd);

}  // namespace host

#endif
