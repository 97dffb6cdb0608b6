/*
 * Judges a peer by its first two bytes: seen_ at 0 tests for IAC, at 1 decides on the hint, and at
 * 2 ignores the rest.
 */
#include "line/host/telnet_peer_hint.h"

#include <cstdio>

namespace host {

namespace {

constexpr uint8_t kIac = 255, kWill = 251, kDo = 253;

}  // namespace

void TelnetPeerHint::look_at(uint8_t byte) {
  if (seen_ >= 2) return;
  if (seen_++ == 0) {
    opened_with_iac_ = byte == kIac;
    return;
  }
  if (opened_with_iac_ && (byte == kWill || byte == kDo))
    std::fprintf(stderr,
                 "fwx: the TCP peer speaks telnet; for a telnet(rfc2217) port use "
                 "FWX_LINE=rfc2217:HOST:PORT\n");
}

}  // namespace host
