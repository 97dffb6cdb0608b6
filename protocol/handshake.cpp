#include "protocol/handshake.h"

#include "platform/platform.h"
#include "protocol/modem_constants.h"
#include "protocol/waits.h"
#include "run/settings.h"
#include "serial/rings.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"

namespace {

const uint16_t HandshakeBudgetTicks = 180;
const uint16_t ProbeSettleTicks = 2;
// A flash erase can take many seconds before the second status byte comes;
// 30 s keeps a silent modem from holding the locked keyboard for ever.
const uint16_t StatusByteTicks = 546;

const uint8_t QueryDivisor = 6;  // 19200 bit/s
const uint8_t EchoDivisor = 12;  // 9600 bit/s
const uint8_t PreferredCountry = 0xE2;

const int16_t PlatformTable[3] = {13, 12, 9};
const int16_t CountryTable[1] = {0};

enum { IDENT_REPLY_SIZE = 5 };

// Reply bytes are compared with the tables as signed values.
template <int N>
bool in_table(uint8_t byte, const int16_t (&table)[N]) {
  const int16_t value = int8_t(byte);
  for (int16_t entry : table) {
    if (entry == value) return true;
  }
  return false;
}

bool is_answer(uint8_t byte) {
  for (uint8_t answer : AnswerSet) {
    if (byte == answer) return true;
  }
  return false;
}

void wait_for_answer(uint8_t *answer) {
  while (TimeoutTicks != 0) {
    uint8_t byte;
    if (serial_get(&byte) && is_answer(byte)) {
      *answer = byte;
      return;
    }
    wait_pass();
  }
}

void use_divisor(uint8_t divisor) {
  PortSettings.divisor = divisor;
  set_divisor();
}

// Sends the query at 19200 bit/s and listens for its echo at 9600 bit/s.
bool probe_line(void) {
  use_divisor(QueryDivisor);
  serial_put(IdentQuery);
  SettleTicks = ProbeSettleTicks;
  while (SettleTicks != 0) {
    uint8_t dropped;
    serial_get(&dropped);
    wait_pass();
  }
  use_divisor(EchoDivisor);
  uint8_t echo;
  bool got = get_byte_before_timeout(&echo);
  return got && TimeoutTicks != 0 && echo == IdentQuery;
}

// Waits for a status byte after the command; false when the modem stays silent.
bool receive_status_byte(void) {
  TimeoutTicks = StatusByteTicks;
  uint8_t byte;
  if (!get_byte_before_timeout(&byte)) {
    run_status = NOT_RESPONDING;
    return false;
  }
  run_status = status_from_byte(byte);
  return true;
}

// The handshake, and its dry run: the same steps up to the identification,
// then the refusal byte whatever the modem said, with NOT_RESPONDING when no
// answer came and `identification` filled with the four bytes.
template <bool dry_run>
StatusCode handshake_steps(int16_t cmd, int16_t sel, uint8_t *identification) {
  // Positions no byte reaches keep 0xFF, which fails every check. The dry
  // run starts the answer's place at a byte no answer can be.
  uint8_t IdentReply[IDENT_REPLY_SIZE] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if constexpr (dry_run) {
    while (is_answer(IdentReply[0])) ++IdentReply[0];
  }
  const uint8_t unanswered = IdentReply[0];

  TimeoutTicks = HandshakeBudgetTicks;
  for (uint8_t byte : AttentionSequence) serial_put(byte);
  wait_for_answer(&IdentReply[0]);

  const uint8_t configured = PortSettings.divisor;
  if (!probe_line()) {
    wait_until_zero(TimeoutTicks);
    // Put back on failure too: the field is the user's setting.
    use_divisor(configured);
    if (dry_run && IdentReply[0] == unanswered) return NOT_RESPONDING;
    return HANDSHAKE_FAILED;
  }
  use_divisor(configured);

  // Whatever follows the fourth identification byte stays in the ring.
  for (int next = 1; next < IDENT_REPLY_SIZE && TimeoutTicks != 0;) {
    uint8_t byte;
    if (serial_get(&byte)) IdentReply[next++] = byte;
    wait_pass();
  }
  if constexpr (dry_run) {
    for (int i = 1; i < IDENT_REPLY_SIZE; ++i) identification[i - 1] = IdentReply[i];
  }

  if (in_table(IdentReply[2], PlatformTable)) RunFlags.platform_ok = 1;
  if (IdentReply[1] == PreferredCountry || in_table(IdentReply[1], CountryTable)) {
    RunFlags.country_ok = 1;
  }

  if (RunFlags.platform_ok == 1 && RunFlags.country_ok == 1 && IdentReply[3] == 0) {
    if constexpr (dry_run) {
      serial_put(RefusalByte);
    } else {
      const uint8_t *guard = sel == 2 ? ModemCodeGuard : LoaderGuard;
      serial_put(uint8_t(cmd));
      serial_put(guard[0]);
      serial_put(guard[1]);
    }
    return HANDSHAKE_COMPLETE;
  }
  serial_put(RefusalByte);
  if (RunFlags.platform_ok == 0) return PLATFORM_MISMATCH;
  if (RunFlags.country_ok == 0) return COUNTRY_MISMATCH;
  return HANDSHAKE_FAILED;
}

}  // namespace

int16_t find_modem(int16_t cmd, int16_t sel) {
  out_line("  Looking for modem...");
  run_status = handshake(cmd, sel);
  if (run_status != HANDSHAKE_COMPLETE) return 0;

  if (!receive_status_byte()) return 0;
  if (RunFlags.verbose) report_status(run_status);
  if (!receive_status_byte()) return 0;
  // The run takes 20 as a finished download; from a handshake it is a reply
  // out of place, and must not end the run as a success.
  if (run_status == DOWNLOAD_OK) run_status = UNEXPECTED_REPLY;
  return run_status == ERASE_COMPLETE ? 1 : 0;
}

StatusCode handshake(int16_t cmd, int16_t sel) { return handshake_steps<false>(cmd, sel, nullptr); }

// Only the Linux program has the dry run; on DOS the steps keep one caller.
#ifndef FWX_DOS
StatusCode identify_modem(uint8_t *identification) { return handshake_steps<true>(0, 0, identification); }
#endif
