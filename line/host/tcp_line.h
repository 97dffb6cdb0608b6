// A TCP connection as the line, carrying raw bytes: what is written leaves
// at once, and what the stack has not sent yet is only a moment's corking.
#ifndef FWX_HOST_TCP_LINE_H
#define FWX_HOST_TCP_LINE_H

#include "line/host/descriptor_line.h"
#include "line/host/telnet_peer_hint.h"

namespace host {

class TcpLine : public DescriptorLine {
 public:
  // `fd` connected as tcp_connect or tcp_accept gives it. With
  // `watch_for_telnet`, a peer that opens with telnet negotiation is told
  // of (see telnet_peer_hint.h).
  TcpLine(int fd, bool watch_for_telnet);

  size_t read_some(uint8_t *bytes, size_t capacity) override;
  int queued() const override;
  int most_queued() const override;
  bool paces_itself() const override { return false; }
  // Waits for the peer's acknowledgement of what was sent, for a second at
  // most: a socket closed with unread input is reset, and what the peer has
  // not yet received is lost.
  void close() override;

 protected:
  // The raw bytes read, as DescriptorLine reads them.
  size_t read_raw(uint8_t *bytes, size_t capacity) { return DescriptorLine::read_some(bytes, capacity); }
  std::string failure(int error) const override;
  const char *end_of_input() const override { return "connection closed by peer"; }

 private:
  TelnetPeerHint telnet_hint_;
};

}  // namespace host

#endif
