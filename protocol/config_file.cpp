#include "protocol/config_file.h"

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"
#include "protocol/waits.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"

namespace {

const uint16_t StartBudgetTicks = 252;
const uint16_t RestartTicks = 72;
const uint16_t PieceBudgetTicks = 180;
const uint16_t FirstReplyGapTicks = 9;
const uint16_t ReplyGapTicks = 18;
// A modem that never pauses must not hold the locked keyboard for ever:
// after 30 s the rest of its reply waits for the next piece.
const uint16_t LongestReplyTicks = 546;

const char CarriageReturn = 13;
enum { PIECE_SIZE = 80 };  // a 79-character piece and its carriage return

// False when the time ran out before the whole piece was queued.
bool send_piece(const char *piece, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (TimeoutTicks == 0) return false;
    if (serial_put(uint8_t(piece[i])) == 0) {
      while (tx_pending() != 0 && TimeoutTicks != 0) {
        tx_kick();
        wait_pass();
      }
    }
  }
  return true;
}

// Shows what the modem sends until it pauses; false when TimeoutTicks ran
// out first, which ends the whole file.
bool echo_reply(void) {
  IdleTicks = FirstReplyGapTicks;
  ReplyLimitTicks = LongestReplyTicks;
  while (IdleTicks != 0 && ReplyLimitTicks != 0) {
    if (TimeoutTicks == 0) return false;
    uint8_t byte;
    if (serial_get(&byte)) {
      out_char(char(byte));
      IdleTicks = ReplyGapTicks;
      TimeoutTicks = PieceBudgetTicks;
    }
    wait_pass();
  }
  TimeoutTicks = PieceBudgetTicks;
  return true;
}

}  // namespace

void run_config_file(void) {
  const TextFile file = file_open_text("klv.cfg");
  if (file < 0) return;

  out_line("\nWAITING FOR MODEM TO RESET...");
  TimeoutTicks = StartBudgetTicks;
  SettleTicks = RestartTicks;
  wait_until_zero(SettleTicks);
  out_line("Now running configuration file...\n");

  char piece[PIECE_SIZE];
  while (TimeoutTicks != 0) {
    size_t length = file_read_line(file, piece, PIECE_SIZE);
    if (length == 0) break;
    if (piece[length - 1] == '\n') {
      piece[length - 1] = CarriageReturn;
    } else {
      piece[length++] = CarriageReturn;
    }
    if (!send_piece(piece, length)) break;
    if (!echo_reply()) break;
  }
  file_close(file);
}
