#include "protocol/handshake.h"

#include "platform/platform.h"
#include "protocol/download_record.h"
#include "protocol/modem_constants.h"
#include "protocol/modem_reply.h"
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

// False when the time ran out first, with the reason noted.
bool wait_for_answer(uint8_t *answer) {
  bool heard = false;
  uint8_t first = 0;
  while (TimeoutTicks != 0) {
    uint8_t byte;
    if (serial_get(&byte)) {
      if (is_answer(byte)) {
        *answer = byte;
        return true;
      }
      if (!heard) first = byte;
      heard = true;
    }
    wait_pass();
  }
  note_failure(heard ? CAUSE_NO_ANSWER : CAUSE_SILENT, first);
  return false;
}

void use_divisor(uint8_t divisor) {
  PortSettings.divisor = divisor;
  set_divisor();
}

// Sends the query at 19200 bit/s and listens for its echo at 9600 bit/s.
// Without an answer before it the probe still runs, but the reason noted is
// the answer's.
bool probe_line(bool answered) {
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
  if (got && TimeoutTicks != 0 && echo == IdentQuery) return true;
  if (!answered) return false;
  // A byte taken after the time ran out came too late to be the echo.
  if (got && TimeoutTicks != 0) {
    note_failure(CAUSE_WRONG_ECHO, echo);
  } else {
    note_failure(CAUSE_NO_ECHO, 0);
  }
  return false;
}

// Waits for a status byte after the command; false, with NOT_RESPONDING in
// run_status, when the modem stays silent.
bool receive_status_byte(uint8_t which, uint8_t *byte) {
  TimeoutTicks = StatusByteTicks;
  if (get_byte_before_timeout(byte)) return true;
  run_status = NOT_RESPONDING;
  note_failure(CAUSE_NO_STATUS_BYTE, which);
  return false;
}

// Takes identification bytes into reply until four came or the time ran
// out, and returns how many came; whatever follows stays in the ring.
uint8_t read_identification(uint8_t *reply) {
  uint8_t count = 0;
  while (count < IDENTIFICATION_SIZE && TimeoutTicks != 0) {
    uint8_t byte;
    if (serial_get(&byte)) reply[count++] = byte;
    wait_pass();
  }
  return count;
}

// Sets the flags that the identification earns; true when this modem may
// take the firmware.
bool accepted(const uint8_t *reply) {
  if (in_table(reply[2], PlatformTable)) RunFlags.platform_ok = 1;
  if (reply[1] == PreferredCountry || in_table(reply[1], CountryTable)) RunFlags.country_ok = 1;
  return RunFlags.platform_ok == 1 && RunFlags.country_ok == 1 && reply[3] == 0;
}

// Notes why a modem was refused and returns the handshake's result for it.
StatusCode refusal(const uint8_t *reply, uint8_t count) {
  if (RunFlags.platform_ok == 0) {
    note_failure(CAUSE_PLATFORM, reply[2]);
    return PLATFORM_MISMATCH;
  }
  if (RunFlags.country_ok == 0) {
    note_failure(CAUSE_COUNTRY, reply[1]);
    return COUNTRY_MISMATCH;
  }
  if (count < IDENTIFICATION_SIZE) {
    note_failure(CAUSE_SHORT_IDENTIFICATION, count);
  } else {
    note_failure(CAUSE_RESERVED_BYTE, reply[3]);
  }
  return HANDSHAKE_FAILED;
}

void send_command(uint8_t cmd, GuardSelector sel) {
  const uint8_t *guard = sel == SELECT_MODEM_CODE_GUARD ? ModemCodeGuard : LoaderGuard;
  serial_put(cmd);
  serial_put(guard[0]);
  serial_put(guard[1]);
}

// The handshake, and its dry run: the same steps up to the identification,
// then the refusal byte whatever the modem said, with NOT_RESPONDING when no
// answer came.
template <bool dry_run>
StatusCode handshake_steps(uint8_t cmd, GuardSelector sel) {
  // Positions no byte reaches read as a failed handshake, as a modem that
  // fell silent (or a line lost) before its reserved byte is: no platform or
  // country it never sent can be called wrong, and the reserved byte is not 0.
  uint8_t IdentReply[IDENT_REPLY_SIZE] = {0xFF, PreferredCountry, uint8_t(PlatformTable[0]), 0xFF, 0xFF};

  TimeoutTicks = HandshakeBudgetTicks;
  for (uint8_t byte : AttentionSequence) serial_put(byte);
  const bool answered = wait_for_answer(&IdentReply[0]);

  const uint8_t configured = PortSettings.divisor;
  if (!probe_line(answered)) {
    wait_until_zero(TimeoutTicks);
    // Put back on failure too: the field is the user's setting.
    use_divisor(configured);
    if (dry_run && !answered) return NOT_RESPONDING;
    return HANDSHAKE_FAILED;
  }
  use_divisor(configured);

  const uint8_t count = read_identification(&IdentReply[1]);
  note_identification(&IdentReply[1], count);
  if (!accepted(IdentReply)) {
    serial_put(RefusalByte);
    return refusal(IdentReply, count);
  }
  if constexpr (dry_run) {
    serial_put(RefusalByte);
  } else {
    send_command(cmd, sel);
  }
  return HANDSHAKE_COMPLETE;
}

}  // namespace

bool find_modem(uint8_t cmd, GuardSelector sel) {
  out_line("  Looking for modem...");
  run_status = handshake(cmd, sel);
  if (run_status != HANDSHAKE_COMPLETE) return false;

  uint8_t byte;
  if (!receive_status_byte(1, &byte)) return false;
  // The first byte is only shown; the second decides, and one that reads as
  // the program's own status (20 a finished download among them) must not
  // end the run with that status's text.
  run_status = status_from_byte(byte);
  if (RunFlags.verbose) report_status(run_status);
  if (!receive_status_byte(2, &byte)) return false;
  run_status = modem_reply(byte, ERASE_COMPLETE);
  return run_status == ERASE_COMPLETE;
}

StatusCode handshake(uint8_t cmd, GuardSelector sel) { return handshake_steps<false>(cmd, sel); }

// Only the Linux program has the dry run; on DOS the steps keep one caller.
#ifndef FWX_DOS
StatusCode identify_modem(void) { return handshake_steps<true>(0, SELECT_LOADER_GUARD); }
#endif
