// Values this program and the modem's firmware must agree on. The simulated
// modem includes this header too, and of the core only the image data
// beside it: keep it a leaf.
#ifndef FWX_PROTOCOL_MODEM_CONSTANTS_H
#define FWX_PROTOCOL_MODEM_CONSTANTS_H

#include <stdint.h>

// AttentionSequence, AnswerSet, LoaderGuard and ModemCodeGuard belong to the
// modem's firmware release: they come with the firmware package.
#include "firmware/modem_values.h"

const uint8_t IdentQuery = 0x51;
const uint8_t RefusalByte = 0x00;
const uint8_t LoaderCommand = 2;
const uint8_t ModemCodeCommand = 4;

// Flow control from the modem while it takes an image.
const uint8_t XON = 0x11;
const uint8_t XOFF = 0x13;

// The status bytes the modem sends during a download. The program's status
// codes carry the same numbers, so a byte received is a code as it stands.
const uint8_t ModemErasingFlash = 21, ModemEraseComplete = 22;  // the two after a command
const uint8_t ModemDownloadOk = 20;                             // the verdict on a whole image
// The errors it reports, in the stream or as the verdict.
const uint8_t ModemBadLineChecksum = 24, ModemBadCrc = 25, ModemInterGapTimeout = 26, ModemBlockEraseError = 27,
              ModemWriteError = 28, ModemBadVoltage = 29;

#endif
