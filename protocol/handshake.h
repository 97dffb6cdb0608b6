// The handshake that opens each download phase: attention sequence, rate
// probe, identification, then the phase's command and guard or the refusal.
//
// RunFlags.platform_ok and country_ok are only ever set, never cleared: what
// the first handshake accepted carries the second through the same check.
#ifndef FWX_PROTOCOL_HANDSHAKE_H
#define FWX_PROTOCOL_HANDSHAKE_H

#include <stdint.h>

#include "run/status.h"

// The guard code that follows the command byte, by the selector's value in
// the run: 1 for the loader phase, 2 for the modem-code phase.
enum GuardSelector : uint8_t { SELECT_LOADER_GUARD = 1, SELECT_MODEM_CODE_GUARD = 2 };

// Sends the command cmd with the guard sel selects. True when the modem took
// it and its second status byte is 22 (erase complete). run_status then
// holds the handshake's result, NOT_RESPONDING when a status byte did not
// come in time, or the modem's second status byte as modem_reply reads it.
bool find_modem(uint8_t cmd, GuardSelector sel);
// HANDSHAKE_COMPLETE once the command and guard are queued; else
// HANDSHAKE_FAILED, PLATFORM_MISMATCH or COUNTRY_MISMATCH.
StatusCode handshake(uint8_t cmd, GuardSelector sel);
// A dry run: the handshake up to the identification, then the refusal byte
// whatever the modem said, so that it keeps its firmware; the bytes that
// came are in DownloadRecord's identification. NOT_RESPONDING when no answer
// came; otherwise what handshake would return, HANDSHAKE_COMPLETE for a
// modem it would program.
StatusCode identify_modem(void);

#endif
