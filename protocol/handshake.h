#ifndef FWX_PROTOCOL_HANDSHAKE_H
#define FWX_PROTOCOL_HANDSHAKE_H

#include <stdint.h>

#include "run/status.h"

int16_t find_modem(int16_t cmd, int16_t sel);
StatusCode handshake(int16_t cmd, int16_t sel);

#endif
