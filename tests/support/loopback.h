// TCP on 127.0.0.1 for tests that stand at one end of a line.
#ifndef FWX_TESTS_LOOPBACK_H
#define FWX_TESTS_LOOPBACK_H

namespace fwx_test {

// A socket listening on 127.0.0.1 at a port the kernel picked; -1 on failure.
int loopback_listener(int &port);

// A port on 127.0.0.1 that nothing listens on just now.
int free_loopback_port();

// A socket connected to 127.0.0.1:port; -1 on failure.
int loopback_connect(int port);

// Each write goes out at once, never held for the peer's ACK (Nagle): a
// relay then passes bytes as they come and a cut falls between two of them.
void send_without_delay(int fd);

}  // namespace fwx_test

#endif
