// What the run did on the line, kept for a report after it: where it ended,
// what the modem identified itself as, when image bytes are going out, and
// why a handshake or a wait for the modem failed. The core only fills it in;
// the DOS program never reads it.
#ifndef FWX_PROTOCOL_DOWNLOAD_RECORD_H
#define FWX_PROTOCOL_DOWNLOAD_RECORD_H

#include <stdint.h>

// In run order; a run that stopped on its command line stays at PHASE_NONE.
enum RunPhase : uint8_t {
  PHASE_NONE,
  PHASE_IMAGE_CHECK,  // validation and the settings prompt: nothing sent yet
  PHASE_LOADER,
  PHASE_MODEM_CODE,
  PHASE_CONFIG_FILE,
  PHASE_DONE,
};

enum ImageKind : uint8_t { IMAGE_LOADER, IMAGE_MODEM_CODE, IMAGE_KINDS };

// The reason behind a 13, 15, 16 or 18; `failure_byte` holds the byte it names.
enum FailureCause : uint8_t {
  CAUSE_NONE,
  CAUSE_SILENT,             // 15: not one byte came back to the attention sequence
  CAUSE_NO_ANSWER,          // 15: bytes came, none an answer; the first of them
  CAUSE_NO_ECHO,            // 15: answered, but nothing came back to the rate probe
  CAUSE_WRONG_ECHO,         // 15: the probe's echo was this byte
  CAUSE_SHORT_IDENTIFICATION,  // 15: this many identification bytes came
  CAUSE_RESERVED_BYTE,      // 15: the reserved identification byte was this
  CAUSE_PLATFORM,           // 16: this platform byte
  CAUSE_COUNTRY,            // 18: this country byte
  CAUSE_NO_STATUS_BYTE,     // 13: status byte 1 or 2 after the command never came
  CAUSE_STREAM_HELD,        // 13: the image stopped leaving; 1 when XOFF held it
  CAUSE_NO_VERDICT,         // 13: the image went out, its verdict never came
};

enum { IDENTIFICATION_SIZE = 4 };

struct DownloadRecordState {
  uint8_t phase;  // RunPhase
  // Of the last handshake that got as far as the identification.
  uint8_t identification[IDENTIFICATION_SIZE];
  uint8_t identification_count;
  // Set while what the UART puts on the line is image bytes of the phase's
  // image: from a stream's first byte until its last has left the UART, or
  // for a stream ended early, until the port closes. The host counts them.
  uint8_t streaming;
  uint8_t failure_cause;  // FailureCause
  uint8_t failure_byte;
};

extern DownloadRecordState DownloadRecord;

void reset_download_record_state(void);

inline void enter_phase(RunPhase phase) { DownloadRecord.phase = phase; }
inline void note_failure(FailureCause cause, uint8_t byte) {
  DownloadRecord.failure_cause = cause;
  DownloadRecord.failure_byte = byte;
}
inline void note_identification(const uint8_t *bytes, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) DownloadRecord.identification[i] = bytes[i];
  DownloadRecord.identification_count = count;
}
// Called once the port is closed: nothing more of an image leaves.
inline void end_streaming(void) { DownloadRecord.streaming = 0; }

#endif
