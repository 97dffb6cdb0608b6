#include "images/images.h"

uint16_t CrcAccumulator = CrcInitialValue;

void crc16_update(uint8_t byte) { CrcAccumulator = crc16_step(CrcAccumulator, byte); }
