#include "platform/pc/loopback_peer.h"

namespace pc {

// The echo starts as the byte's stop bit ends, and never overlaps the echo before.
void LoopbackPeer::receive(uint8_t byte, uint32_t bit_rate, Picos at) {
  echoes_.add(&byte, 1, bit_rate, at);
}

}  // namespace pc
