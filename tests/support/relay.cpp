#include "tests/support/relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback.h"

namespace fwx_test {

namespace {

// How often a waiting relay looks whether it is to stop.
constexpr int kStopLookMs = 50;

}  // namespace

Relay::Relay(End end0, End end1, size_t cut_after) : ends_{end0, end1}, cut_after_(cut_after) {
  thread_ = std::thread([this] {
    carry();
    stopped_ = true;
  });
}

Relay::~Relay() {
  stop_ = true;
  thread_.join();
  for (const End &end : ends_)
    if (end.fd >= 0) close(end.fd);
}

bool Relay::accept_on(End &end) {
  if (!end.listening) return true;
  pollfd waiting{end.fd, POLLIN, 0};
  while (!stop_) {
    if (poll(&waiting, 1, kStopLookMs) != 1) continue;
    const int accepted = accept4(end.fd, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard<std::mutex> lock(mutex_);
    close(end.fd);
    end = {accepted, false};
    return end.fd >= 0;
  }
  return false;
}

void Relay::carry() {
  for (End &end : ends_) {
    if (!accept_on(end)) return;
    // Bunched bytes would bring a peer's XOFF too late; on a pty this does nothing.
    send_without_delay(end.fd);
  }
  size_t from_end0 = 0;
  while (!stop_ && from_end0 < cut_after_) {
    pollfd readable[2] = {{ends_[0].fd, POLLIN, 0}, {ends_[1].fd, POLLIN, 0}};
    if (poll(readable, 2, kStopLookMs) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!readable[i].revents) continue;
      char buffer[256];
      ssize_t count;
      {
        // Read and kept in one step, so sent_from never sees a byte in between.
        std::lock_guard<std::mutex> lock(mutex_);
        count = read(ends_[i].fd, buffer, sizeof buffer);
        if (count > 0) sent_[i].append(buffer, size_t(count));
      }
      if (count <= 0) return;  // that end closed or hung up
      if (i == 0) from_end0 += size_t(count);
      if (write(ends_[1 - i].fd, buffer, size_t(count)) != count) return;
    }
  }
  if (stop_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  cut_at_ = std::chrono::steady_clock::now();
  close(ends_[0].fd);
  ends_[0].fd = -1;
}

std::chrono::steady_clock::time_point Relay::cut_at() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cut_at_;
}

std::string Relay::sent_from(int i) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int quiet = 0; quiet < 2 && !stopped_ && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> lock(mutex_);
    pollfd readable{ends_[i].fd, POLLIN, 0};
    quiet = poll(&readable, 1, 0) == 0 ? quiet + 1 : 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_[i];
}

}  // namespace fwx_test
