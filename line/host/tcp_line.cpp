#include "line/host/tcp_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "line/host/tcp_socket.h"

namespace host {

namespace {

// Reads of what a peer that never stops sending has in flight, at the close;
// the rest is left to the reset.
constexpr int kMostReadsAtClose = 16;

}  // namespace

TcpLine::TcpLine(int fd, bool watch_for_telnet) : DescriptorLine(fd), telnet_hint_(watch_for_telnet) {}

size_t TcpLine::read_some(uint8_t *bytes, size_t capacity) {
  const size_t count = read_raw(bytes, capacity);
  for (size_t i = 0; i < count; ++i) telnet_hint_.look_at(bytes[i]);
  return count;
}

int TcpLine::queued() const { return tcp_unsent(fd()); }

int TcpLine::most_queued() const { return kMostUnsentTcp; }

void TcpLine::close() {
  if (fd() >= 0 && !lost()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (tcp_unacknowledged(fd()) > 0 && std::chrono::steady_clock::now() < deadline)
      poll(nullptr, 0, 1);
    uint8_t discarded[256];
    for (int reads = 0; reads < kMostReadsAtClose && read(fd(), discarded, sizeof discarded) > 0; ++reads) {
    }
  }
  DescriptorLine::close();
}

// Writing to a connection the peer has closed.
std::string TcpLine::failure(int error) const {
  return error == EPIPE ? "connection closed by peer" : DescriptorLine::failure(error);
}

}  // namespace host
