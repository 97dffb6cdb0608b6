// How many bytes fwx still sends after an XOFF, over a pty on the real
// clock. Sits between fwx and fwx-modem and passes the bytes on; a number of
// times during the modem-code stream it sends fwx an XOFF of its own at a
// spread of moments, counts the bytes that arrive after it, and sends XON.
// A real 8250 still sends two: the byte shifting and the one held.
// Usage: bench_xoff_stop FWX_LINK MODEM_LINK
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "line/host/pty_link.h"
#include "line/host/serial_device.h"

namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr long kFirstStop = 40000;    // bytes from fwx: well into the modem code
constexpr long kStopSpacing = 10000;  // bytes from fwx between two stops
constexpr int kStops = 28;
constexpr auto kHold = std::chrono::milliseconds(20);  // a count ends when nothing came for this long

using Clock = std::chrono::steady_clock;

// Passes on what `from` holds; false once it has hung up.
bool relay(int from, int to, long &count) {
  uint8_t buffer[256];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
    if (n < 0) return true;
    count += n;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, size_t(n - done));
      if (w > 0) done += w;
      else if (errno != EAGAIN && errno != EINTR) return false;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_xoff_stop FWX_LINK MODEM_LINK\n");
    return 2;
  }
  std::string error;
  host::PtyLink fwx_side(argv[1], error);
  if (fwx_side.master() < 0) {
    std::fprintf(stderr, "bench_xoff_stop: %s\n", error.c_str());
    return 2;
  }
  const int fwx = fwx_side.master();
  const int modem = open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (modem < 0 || !host::serial_device_make_raw(modem)) {
    std::fprintf(stderr, "bench_xoff_stop: cannot open %s\n", argv[2]);
    return 2;
  }

  long from_fwx = 0, from_modem = 0;
  uint32_t rate = 0;
  std::vector<long> after;
  long next_stop = kFirstStop;
  bool stopped = false;
  long at_stop = 0;
  Clock::time_point stop_due{}, last_byte{};
  bool stop_scheduled = false;
  bool arrived = false;
  for (;;) {
    // fwx's rate goes on to the modem's pty, which tells fwx-modem.
    const uint32_t carried = host::serial_device_rate(fwx);
    if (carried && carried != rate) host::serial_device_set_rate(modem, rate = carried);
    pollfd fds[2] = {{fwx, POLLIN, 0}, {modem, POLLIN, 0}};
    // Woken often while a stop is due or counted, even when no byte comes;
    // and every millisecond anyway, so a rate fwx sets without a byte after
    // it (to hear the modem's answer) reaches the modem's side in time.
    const timespec brief{0, 200'000};
    const timespec carry{0, 1'000'000};
    ppoll(fds, 2, stopped || stop_scheduled ? &brief : &carry, nullptr);
    const long before = from_fwx;
    if (!relay(fwx, modem, from_fwx)) break;
    if (from_fwx != before && !arrived) {
      fwx_side.other_side_arrived();
      arrived = true;
    }
    if (!relay(modem, fwx, from_modem)) break;
    const auto now = Clock::now();
    if (from_fwx != before) last_byte = now;
    if (!stopped && !stop_scheduled && from_fwx >= next_stop && int(after.size()) < kStops) {
      // Spread over 0 to 3 ms, so the XOFF meets fwx asleep and busy alike.
      stop_due = now + std::chrono::microseconds(after.size() * 737 % 3000);
      stop_scheduled = true;
    }
    if (stop_scheduled && now >= stop_due) {
      relay(fwx, modem, from_fwx);  // what came before the XOFF is not counted
      const uint8_t xoff = kXoff;
      if (write(fwx, &xoff, 1) != 1) break;
      stop_scheduled = false;
      stopped = true;
      at_stop = from_fwx;
      last_byte = Clock::now();
    }
    if (stopped && now - last_byte >= kHold) {
      after.push_back(from_fwx - at_stop);
      const uint8_t xon = kXon;
      if (write(fwx, &xon, 1) != 1) break;
      stopped = false;
      next_stop = from_fwx + kStopSpacing;
    }
  }
  if (after.empty()) {
    std::printf("no XOFF was sent: the download ended too soon\n");
    return 1;
  }
  std::vector<long> sorted = after;
  std::sort(sorted.begin(), sorted.end());
  std::printf("bytes from fwx after an XOFF, %zu stops:", after.size());
  for (long n : after) std::printf(" %ld", n);
  std::printf("\nmedian %ld, most %ld (a real 8250: 2)\n", sorted[sorted.size() / 2], sorted.back());
  return 0;
}
