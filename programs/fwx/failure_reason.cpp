/*
 * Turns the status of an ended run and its download record into a short cause name and a sentence
 * on what to check. failure_reason first filters on the status. For NOT_RESPONDING it tries the
 * download causes, for HANDSHAKE_FAILED a rate the server did not acknowledge, and last the
 * handshake causes. The record is only read, so it must still hold the failed run's phase, cause
 * and byte. signal_reason stands apart and needs just the signal number and the phase.
 */
#include "programs/fwx/failure_reason.h"


#include <cstdio>

#include "images/image_data.h"

namespace host {

namespace {

// The cast gives %X the unsigned int it expects. Four characters and the terminator fit the
// buffer: byte 10 becomes "0x0A".
std::string hex(uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", unsigned(byte));
  return text;
}

// A refused identification byte. One that never came cannot be refused:
// the handshake reads a missing country or platform as accepted.
FailureReason refused(const DownloadRecordState &record, const char *cause, const std::string &what,
                      const std::string &remedy) {
  return {cause, "the modem sent " + what + " byte " + hex(record.failure_byte) + ", " + remedy};
}

// Any phase but PHASE_LOADER gives "modem code". not_responding_reason asks for the name before it
// looks at the cause, and drops it when no case matches.
const char *image_name(const DownloadRecordState &record) {
  return record.phase == PHASE_LOADER ? "loader" : "modem code";
}

// A modem of another firmware package does not answer this one's attention
// sequence: with a new package the likeliest cause of all.
std::string other_package_hint() {
  const std::string carried = *FirmwarePackageName
                                  ? std::string("package ") + FirmwarePackageName
                                  : std::string("the stand-in firmware, which only the simulated modem answers");
  // Starts with a semicolon and ends without a full stop, because both callers put it in
  // mid-sentence and go on with "; then".
  return "; first check that the modem's firmware package is the one this fwx was built for (" +
         carried + "): a modem of another package does not answer it";
}

// The meaning of failure_byte depends on the cause: a received byte where it is printed in hex,
// but a count for CAUSE_SHORT_IDENTIFICATION, where 2 reads "only 2 of". A cause without a case
// gives an empty reason, which failure_reason turns into nullopt.
FailureReason handshake_reason(const DownloadRecordState &record) {
  const uint8_t byte = record.failure_byte;
  switch (FailureCause(record.failure_cause)) {
    case CAUSE_SILENT:
      return {"silent", "no byte came back to the attention sequence" + other_package_hint() +
                            "; then that the modem is on and cabled to this port (/c=, /i=, /a=) "
                            "and the line (FWX_LINE)"};
    case CAUSE_NO_ANSWER:
      return {"no_answer", "bytes came back (the first " + hex(byte) +
                               ") but none answered the attention sequence" + other_package_hint() +
                               "; then the bit rate (/b=) and that a Kelvane modem is on the line"};
    case CAUSE_NO_ECHO:
      return {"no_echo", "the modem answered, but nothing came back to the rate probe in time; check "
                         "that the line follows the program's rate changes (a raw TCP port or "
                         "a fixed-rate adapter does not)"};
    case CAUSE_WRONG_ECHO:
      return {"wrong_echo", "the modem answered, but the rate probe came back as " + hex(byte) +
                                " instead of 0x51; check that the line follows the program's "
                                "rate changes (a raw TCP port or a fixed-rate adapter does not)"};
    case CAUSE_SHORT_IDENTIFICATION:
      return {"short_identification",
              "the rate probe passed, but only " + std::to_string(int(byte)) + " of " +
                  std::to_string(int(IDENTIFICATION_SIZE)) +
                  " identification bytes came; check the line for lost bytes"};
    case CAUSE_RESERVED_BYTE:
      return {"reserved_byte", "the modem sent reserved identification byte " + hex(byte) +
                                   " where 0 was expected; this modem cannot take this firmware"};
    case CAUSE_PLATFORM:
      return refused(record, "platform", "platform",
                     "which this firmware does not support; check that the firmware is the one "
                     "for this modem's model");
    case CAUSE_COUNTRY:
      return refused(record, "country", "target country",
                     "which this firmware is not for; check that the firmware is the one for "
                     "this modem's country variant");
    default:
      return {};
  }
}

// Covers the causes that arise while an image is sent. A nullopt here is not final: failure_reason
// then goes on to the handshake causes.
std::optional<FailureReason> not_responding_reason(const DownloadRecordState &record) {
  const std::string image = image_name(record);
  switch (FailureCause(record.failure_cause)) {
    case CAUSE_NO_STATUS_BYTE:
      // Here failure_byte tells which status byte was awaited: 1 gives "first", any other value
      // "second".
      return FailureReason{"no_status_byte",
                           std::string("the modem took the ") + image + " command, but its " +
                               (record.failure_byte == 1 ? "first" : "second") +
                               " status byte never came; check the modem's power and the line"};
    case CAUSE_STREAM_HELD:
      // For a held stream failure_byte serves as a flag: nonzero means XOFF stopped the image, 0
      // that it stalled without one.
      if (record.failure_byte)
        return FailureReason{"held_by_xoff", "the modem stopped the " + image +
                                                 " with XOFF and never sent XON; check the modem"};
      return FailureReason{"stream_stalled", "the " + image +
                                                 " stopped leaving the port; check the line's "
                                                 "flow control and the cable"};
    case CAUSE_NO_VERDICT:
      return FailureReason{"no_verdict", "the whole " + image +
                                             " went out, but the modem's verdict never came; "
                                             "check that the line carries bytes both ways"};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<FailureReason> failure_reason(StatusCode status, const DownloadRecordState &record,
                                            uint32_t unacknowledged_rate) {
  // --identify ends a handshake that nothing answered with 13.
  if (status == NOT_RESPONDING) {
    // Without a download cause, control goes on to handshake_reason, so NOT_RESPONDING with
    // CAUSE_SILENT still ends as "silent".
    if (auto reason = not_responding_reason(record)) return reason;
  } else if (status != HANDSHAKE_FAILED && status != PLATFORM_MISMATCH && status != COUNTRY_MISMATCH) {
    return std::nullopt;
  }
  // Must come before the handshake causes, or they would hide it: with HANDSHAKE_FAILED, a rate of
  // 115200 and CAUSE_NO_ECHO, the result is "rate_not_acknowledged", not "no_echo".
  if (status == HANDSHAKE_FAILED && unacknowledged_rate)
    return FailureReason{"rate_not_acknowledged",
                         "the RFC 2217 server did not acknowledge the rate " +
                             std::to_string(unacknowledged_rate) +
                             " bit/s; check that it lets its clients set the port's rate"};
  FailureReason reason = handshake_reason(record);
  if (reason.cause.empty()) return std::nullopt;
  return reason;
}

// At most one clause is added, as the tested phases exclude one another. Any phase not tested here
// leaves the bare "ended by" text.
FailureReason signal_reason(int signal_number, RunPhase phase) {
  std::string text = "ended by " + signal_name(signal_number);
  if (phase == PHASE_IMAGE_CHECK) text += " before anything was sent";
  if (phase == PHASE_LOADER || phase == PHASE_MODEM_CODE)
    text += " in the middle of the download; download again before the modem is used";
  if (phase == PHASE_CONFIG_FILE) text += " while klv.cfg ran, after a successful download";
  return {"signal", text};
}

}  // namespace host
