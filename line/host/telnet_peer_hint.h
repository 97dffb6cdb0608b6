// A plain TCP peer that opens with telnet negotiation (IAC WILL or IAC DO) is
// most likely a telnet(rfc2217) port, where the raw line cannot carry the
// rate changes: says so once, on standard error.
#ifndef FWX_HOST_TELNET_PEER_HINT_H
#define FWX_HOST_TELNET_PEER_HINT_H

#include <cstdint>

namespace host {

class TelnetPeerHint {
 public:
  // Not watching: a line that is not plain TCP.
  explicit TelnetPeerHint(bool watching) : seen_(watching ? 0 : 2) {}
  // Each byte the peer sent, in order.
  void look_at(uint8_t byte);

 private:
  int seen_;  // of the first two bytes
  bool opened_with_iac_ = false;
};

}  // namespace host

#endif
