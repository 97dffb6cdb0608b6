// What the modem's UART reads when a byte comes at another rate than the one
// it listens at.
#ifndef FWX_MODEM_UART_SAMPLING_H
#define FWX_MODEM_UART_SAMPLING_H

#include <cstdint>

namespace modem {

// Samples the sent frame (start bit, 8 data bits LSB first, stop bit, idle
// line after it) at the middle of each data bit of the listening rate. One
// byte in, one byte out: the frames a fast receiver would find in the tail
// of a slow byte are not modelled.
inline uint8_t sample_at_rate(uint8_t byte, uint32_t sent_rate, uint32_t listen_rate) {
  if (sent_rate == listen_rate) return byte;
  uint8_t result = 0;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    // Middle of data bit `bit`, counted in bit times of the sender.
    uint64_t sent_bit = (3 + 2ull * bit) * sent_rate / (2ull * listen_rate);
    bool level = sent_bit == 0 ? false : sent_bit <= 8 ? (byte >> (sent_bit - 1)) & 1 : true;
    result |= static_cast<uint8_t>(level << bit);
  }
  return result;
}

}  // namespace modem

#endif
