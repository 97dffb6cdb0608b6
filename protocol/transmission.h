// Streaming the two images to the modem and taking its CRC verdict on each.
#ifndef FWX_PROTOCOL_TRANSMISSION_H
#define FWX_PROTOCOL_TRANSMISSION_H

#include <stdint.h>

#include "platform/platform.h"

// Streams count chunks in order, drawing progress blocks when progress is
// set in a verbose run. Returns 0 once every byte is on the line (the ring
// and the UART empty), 13 when a drain wait timed out, 24 to 29 for a modem
// error code, 32 for any other byte from the modem.
uint16_t send_image_bytes(const ImageRef *chunks, const uint16_t *lengths, uint8_t count,
                          bool progress);
// Bytes between two blocks of the progress bar for an image of `total`
// bytes: 50 whole intervals in the image wherever an interval can give that.
uint16_t progress_interval(uint32_t total);

// transmit_loader and transmit_modem_code leave their outcome in run_status
// and return true when it is DOWNLOAD_OK; wait_modem_reset is the pause
// while the modem restarts into the loader.
bool transmit_loader(void);
void wait_modem_reset(void);
bool transmit_modem_code(void);

// The stream being sent, in memory rather than in registers: the loop that
// sends a chunk needs every register it can get.
struct ImageStreamRecord {
  uint32_t until_block;  // bytes to the next block of the progress bar
  uint16_t block_every;
};
extern ImageStreamRecord ImageStream;

// Back to the values of program start, for a process that runs the core more than once.
void reset_transmission_state(void);

#endif
