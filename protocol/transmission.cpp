#include "protocol/transmission.h"

#include "images/images.h"
#include "platform/platform.h"
#include "protocol/download_record.h"
#include "protocol/modem_reply.h"
#include "protocol/waits.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

ImageStreamRecord ImageStream;

namespace {

const uint16_t DrainTicks = 180;
const uint16_t VerdictTicks = 108;
const uint16_t ModemResetTicks = 23;

const uint16_t ProgressCells = 50;
const char EmptyCell = char(0xB0);
const char FullBlock = char(0xDB);
const char Backspace = char(0x08);

uint16_t chunks_progress_interval(const uint16_t *lengths, uint8_t count) {
  uint32_t total = 0;
  for (uint8_t c = 0; c < count; ++c) total += lengths[c];
  return progress_interval(total);
}

// Empty cells on the standard output stream, the cursor back on the first
// one. A redirected stream gets none of it, so a log stays readable.
void draw_empty_bar(void) {
  if (!out_is_console()) return;
  out_char(' ');
  out_char(' ');
  for (uint16_t i = 0; i < ProgressCells; ++i) out_char(EmptyCell);
  for (uint16_t i = 0; i < ProgressCells; ++i) out_char(Backspace);
}

// While bytes of the image are still to go, nothing the modem sends can be its
// verdict on the whole image: a 20 or a 0 there is as stray as any other byte.
uint16_t stream_ended_by(uint8_t byte) { return is_modem_error(byte) ? byte : uint16_t(UNEXPECTED_REPLY); }

// True when the ring has emptied, and with `until_on_line` the UART too;
// otherwise *ended holds what ends the stream: a time-out, or the byte from
// the modem.
bool drain_wait(uint16_t *ended, bool until_on_line) {
  TimeoutTicks = DrainTicks;
  for (;;) {
    if (TimeoutTicks == 0) {
      *ended = NOT_RESPONDING;
      note_failure(CAUSE_STREAM_HELD, xoff_received);
      return false;
    }
    uint8_t byte;
    if (rx_dequeue(&byte)) {
      *ended = stream_ended_by(byte);
      return false;
    }
    tx_kick();
    if (tx_pending() == 0 && (!until_on_line || transmitter_empty())) return true;
    wait_pass();
  }
}

// One chunk byte by byte, with as few values as possible live in the loop:
// 0 once all of it is queued, otherwise what ended the stream.
[[gnu::noinline]] uint16_t send_chunk(ImageRef chunk, uint16_t length) {
  if (length == 0) return 0;  // the do-while below would take it as 65536
  const ImageBase base = image_base(chunk);
  uint16_t i = 0;
  do {
    if (--ImageStream.until_block == 0) {
      con_direct(FullBlock);
      ImageStream.until_block = ImageStream.block_every;
    }
    if (tx_enqueue(image_read_byte(base, i))) {
      uint16_t ended;
      if (!drain_wait(&ended, false)) return ended;
    } else {
      tx_kick();
      uint8_t reply;
      if (rx_dequeue(&reply)) return stream_ended_by(reply);
    }
  } while (++i != length);
  return 0;
}

// Takes the stream's result and, after a complete image, the modem's verdict.
bool finish_transmission(uint16_t streamed, const char *crc_line) {
  // A stream ended early may still have bytes in the UART.
  if (streamed == 0) end_streaming();
  run_status = StatusCode(streamed);
  if (streamed != 0) return false;

  run_status = DOWNLOAD_OK;
  if (RunFlags.verbose) out_line(crc_line);
  TimeoutTicks = VerdictTicks;
  uint8_t verdict;
  if (get_byte_before_timeout(&verdict)) run_status = modem_reply(verdict, DOWNLOAD_OK);
  // A verdict taken in the tick that ended the wait came too late.
  if (TimeoutTicks == 0) {
    run_status = NOT_RESPONDING;
    note_failure(CAUSE_NO_VERDICT, 0);
  }
  return run_status == DOWNLOAD_OK;
}

}  // namespace

// From 5100 bytes up, a tail of at least 50 bytes after the last block keeps
// the count of whole intervals at 50. Below, the shortest interval that
// still gives no more than 50 blocks: 50 where any interval can, fewer for
// an image too small for that.
uint16_t progress_interval(uint32_t total) {
  if (total >= uint32_t(ProgressCells) * 102) return uint16_t((total - ProgressCells) / ProgressCells);
  return uint16_t(total / (ProgressCells + 1) + 1);
}

void reset_transmission_state(void) { ImageStream = {}; }

uint16_t send_image_bytes(const ImageRef *chunks, const uint16_t *lengths, uint8_t count,
                          bool progress) {
  // A block of the bar after every `interval` bytes (every byte for an
  // interval of 0), counted down. A stream without a bar on the screen
  // starts the count at 0: its first step wraps to 2^32 - 1, more bytes than
  // any stream holds, so the count never comes back to 0 to draw.
  const bool drawn = progress && RunFlags.verbose;
  const uint16_t interval = drawn ? chunks_progress_interval(lengths, count) : 0;
  ImageStream.block_every = interval != 0 ? interval : 1;
  ImageStream.until_block = drawn ? ImageStream.block_every : 0;
  DownloadRecord.streaming = 1;
  for (uint8_t c = 0; c < count; ++c) {
    const uint16_t ended = send_chunk(chunks[c], lengths[c]);
    if (ended != 0) return ended;
  }
  // The modem cannot give its verdict before the last byte has reached it, so
  // whatever comes while the image is still leaving is a stray byte.
  uint16_t ended;
  return drain_wait(&ended, true) ? 0 : ended;
}

bool transmit_loader(void) {
  if (RunFlags.verbose) {
    out_line("  Transmitting Loader...");
    con_show_cursor(false);
  }
  RunFlags.honour_xon_xoff = 1;
  const uint16_t streamed = send_image_bytes(&LoaderImage, &LoaderImageLength, 1, false);
  return finish_transmission(streamed, "  Modem Calculating CRC...");
}

void wait_modem_reset(void) {
  TimeoutTicks = ModemResetTicks;
  out_line("  Waiting for modem to reset...");
  wait_until_zero(TimeoutTicks);
}

bool transmit_modem_code(void) {
  if (RunFlags.verbose) {
    out_line("  Transmitting Modem Code...");
    con_show_cursor(false);
    draw_empty_bar();
  }
  RunFlags.honour_xon_xoff = 1;
  const uint16_t streamed =
      send_image_bytes(ImageChunkTable.chunk, ImageChunkTable.length, IMAGE_CHUNK_COUNT, true);
  return finish_transmission(streamed, "\n  Modem Calculating CRC...");
}
