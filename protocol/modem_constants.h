// Values this program and the modem's firmware must agree on. The simulated
// modem includes this header too.
#ifndef FWX_PROTOCOL_MODEM_CONSTANTS_H
#define FWX_PROTOCOL_MODEM_CONSTANTS_H

#include <stdint.h>

// "<ESC>KLVDL+++<CR>": wakes the modem's download mode.
const uint8_t AttentionSequence[10] = {0x1B, 0x4B, 0x4C, 0x56, 0x44, 0x4C, 0x2B, 0x2B, 0x2B, 0x0D};
const uint8_t AnswerSet[3] = {0x06, 0x4B, 0xA5};
const uint8_t LoaderGuard[2] = {0x5A, 0xC3};
const uint8_t ModemCodeGuard[2] = {0xC3, 0x3C};

const uint8_t IdentQuery = 0x51;
const uint8_t RefusalByte = 0x00;
const uint8_t LoaderCommand = 2;
const uint8_t ModemCodeCommand = 4;

#endif
