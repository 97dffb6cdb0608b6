#ifndef FWX_PROTOCOL_TRANSMISSION_H
#define FWX_PROTOCOL_TRANSMISSION_H

#include <stdint.h>

#include "platform/platform.h"

uint16_t send_image_bytes(const ImageRef *chunks, const uint16_t *lengths, uint8_t count,
                          bool progress);
int16_t transmit_loader(void);
int16_t wait_modem_reset(void);
int16_t transmit_modem_code(void);

#endif
