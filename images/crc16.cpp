/*
 * Keeps one process-wide running CRC, fed a byte at a time.
 */
#include "images/images.h"

uint16_t CrcAccumulator = CrcInitialValue;

void reset_crc16_state(void) { CrcAccumulator = CrcInitialValue; }

void crc16_update(uint8_t byte) { CrcAccumulator = crc16_step(CrcAccumulator, byte); }
