#include "tests/support/latency_relay.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "tests/support/loopback.h"

namespace fwx_test {

namespace {

using Clock = std::chrono::steady_clock;

// In flight one way before the relay stops reading: a path of about a
// megabit over tens of milliseconds, so a far end that stops reading is felt
// at the near end, as over a real path.
constexpr size_t kMostInFlight = 4 * 1024;

struct Direction {
  int from = -1, to = -1;
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };
  std::deque<Chunk> chunks;
  size_t in_flight = 0;
  bool ended = false;  // `from` closed; `to` is shut once all has gone

  bool wants_to_read() const { return !ended && in_flight < kMostInFlight; }
  bool done() const { return ended && chunks.empty(); }
};

void read_into(Direction &d, Clock::duration delay) {
  char buffer[4096];
  const ssize_t count = read(d.from, buffer, sizeof buffer);
  if (count > 0) {
    d.chunks.push_back({Clock::now() + delay, std::string(buffer, size_t(count))});
    d.in_flight += size_t(count);
  } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
    d.ended = true;
  }
}

// Writes what is due; false when the other end is gone.
bool write_due(Direction &d) {
  while (!d.chunks.empty() && d.chunks.front().due <= Clock::now()) {
    std::string &bytes = d.chunks.front().bytes;
    const ssize_t written = send(d.to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0) return errno == EAGAIN || errno == EINTR;
    d.in_flight -= size_t(written);
    bytes.erase(0, size_t(written));
    if (!bytes.empty()) return true;
    d.chunks.pop_front();
  }
  if (d.done()) shutdown(d.to, SHUT_WR);
  return true;
}

}  // namespace

LatencyRelay::LatencyRelay(int target_port, std::chrono::microseconds one_way)
    : one_way_(one_way), listener_(loopback_listener(port_)) {
  thread_ = std::thread([this, target_port] { carry(target_port); });
}

LatencyRelay::~LatencyRelay() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

void LatencyRelay::carry(int target_port) {
  int near_end = -1;
  while (near_end < 0 && !stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) == 1) near_end = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (near_end < 0) return;
  const int far_end = loopback_connect(target_port);
  if (far_end < 0) {
    close(near_end);
    return;
  }
  for (int fd : {near_end, far_end}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A path delays bytes by its latency alone, never for the ends' ACKs.
    send_without_delay(fd);
  }
  Direction ways[2];
  ways[0].from = ways[1].to = near_end;
  ways[0].to = ways[1].from = far_end;
  while (!stop_ && !(ways[0].done() && ways[1].done())) {
    pollfd waiting[2];
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(50);
    for (int i = 0; i < 2; ++i) {
      waiting[i] = {ways[i].from, short(ways[i].wants_to_read() ? POLLIN : 0), 0};
      if (!ways[i].chunks.empty() && ways[i].chunks.front().due < next)
        next = ways[i].chunks.front().due;
    }
    const auto wait = std::max(Clock::duration::zero(), next - Clock::now());
    const timespec limit{time_t(wait / std::chrono::seconds(1)),
                         long((wait % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
    ppoll(waiting, 2, &limit, nullptr);
    bool gone = false;
    for (int i = 0; i < 2; ++i) {
      if (waiting[i].revents) read_into(ways[i], one_way_);
      gone = gone || !write_due(ways[i]);
    }
    if (gone) break;
  }
  close(near_end);
  close(far_end);
  done_ = true;
}

}  // namespace fwx_test
