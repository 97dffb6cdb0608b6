/*
 * One thread carries bytes both ways between the accepted fwx socket and the modem socket. The
 * constructor makes the listener and the modem connection before it starts that thread, which the
 * destructor joins before it closes the modem's socket. The thread itself closes the listener and
 * fwx's socket.
 */
#include "tests/host/modem_bytes_cut.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/loopback.h"

namespace fwx_test {

namespace {

// Milliseconds, for fwx to connect and for each silence after that, so the destructor's join
// cannot wait forever on a quiet line.
constexpr int kWaitMs = 20000;

}  // namespace

ModemBytesCut::ModemBytesCut(int modem_port, size_t cut_after) : cut_after_(cut_after) {
  int port = 0;
  listener_ = loopback_listener(port);
  modem_ = loopback_connect(modem_port);
  if (modem_ >= 0) send_without_delay(modem_);
  line_ = "tcp:127.0.0.1:" + std::to_string(port);
  relay_ = std::thread([this] { carry(); });
}

ModemBytesCut::~ModemBytesCut() {
  relay_.join();
  if (modem_ >= 0) close(modem_);
}

void ModemBytesCut::carry() {
  pollfd waiting{listener_, POLLIN, 0};
  const int fwx = poll(&waiting, 1, kWaitMs) == 1 ? accept(listener_, nullptr, nullptr) : -1;
  close(listener_);
  if (fwx < 0 || modem_ < 0) return;
  send_without_delay(fwx);
  bool cut = false;
  for (;;) {
    // Tested before the first poll, so a cut after 0 bytes ends the line before fwx gets anything.
    if (!cut && passed_ == cut_after_) {
      // A FIN after the last byte, not a reset that could take it back.
      shutdown(fwx, SHUT_WR);
      cut = true;
    }
    pollfd readable[2] = {{fwx, POLLIN, 0}, {modem_, short(cut ? 0 : POLLIN), 0}};
    if (poll(readable, 2, kWaitMs) <= 0) break;
    char buffer[256];
    if (readable[0].revents) {
      // After the cut what fwx still sends goes nowhere, until it closes.
      const ssize_t count = read(fwx, buffer, sizeof buffer);
      if (count <= 0) break;
      if (!cut && write(modem_, buffer, size_t(count)) != count) break;
    }
    if (readable[1].revents) {
      // One byte at a time, so that passed_ meets cut_after_ exactly and cannot step over it.
      if (read(modem_, buffer, 1) != 1 || write(fwx, buffer, 1) != 1) break;
      ++passed_;
    }
  }
  close(fwx);
}

}  // namespace fwx_test
