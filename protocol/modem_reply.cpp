/*
 * Turns a modem status byte into the code the run acts on.
 */
#include "protocol/modem_reply.h"

bool is_modem_error(uint8_t byte) { return byte >= BAD_LINE_CHECKSUM && byte <= BAD_VOLTAGE; }

StatusCode modem_reply(uint8_t byte, StatusCode expected) {
  const StatusCode code = status_from_byte(byte);
  // Tested first, because 20, 22 and 24 to 29 also lie in the range below.
  if (code == expected || is_modem_error(byte)) return code;
  return code >= ABORTED_BY_USER && code <= CODE_CORRUPTED ? UNEXPECTED_REPLY : code;
}
