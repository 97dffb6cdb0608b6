// The modem's status bytes share the program's code space, so a byte can read
// as one of the program's own statuses (a command-line error, "Download
// Aborted by User", a handshake result) that the modem never means.
#ifndef FWX_PROTOCOL_MODEM_REPLY_H
#define FWX_PROTOCOL_MODEM_REPLY_H

#include <stdint.h>

#include "run/status.h"

// 24 to 29: the errors the modem reports of its own.
bool is_modem_error(uint8_t byte);

// A status byte where `expected` is the answer that lets the run go on (20
// for a verdict, 22 after a command): that answer and the modem's errors keep
// their value, and so do 0 and the codes above 30 (negative ones included);
// any other of the program's statuses (1 to 30) is a reply out of place, 32.
StatusCode modem_reply(uint8_t byte, StatusCode expected);

#endif
