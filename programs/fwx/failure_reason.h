// Why a run ended with 13, 15, 16 or 18, or by a signal, in words: what the
// wire showed and what to check. The exit code and standard output stay as
// they are; this goes to standard error and into the run report.
#ifndef FWX_PROGRAMS_FWX_FAILURE_REASON_H
#define FWX_PROGRAMS_FWX_FAILURE_REASON_H

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/download_record.h"
#include "run/status.h"

namespace host {

struct FailureReason {
  std::string cause;  // a short name for programs, e.g. "wrong_echo"
  std::string text;
};

// `unacknowledged_rate`: a rate an RFC 2217 server did not acknowledge, 0
// when none (or not such a line). Nothing for other statuses, or when the
// core noted no cause.
std::optional<FailureReason> failure_reason(StatusCode status, const DownloadRecordState &record,
                                            uint32_t unacknowledged_rate);

// A signal that ended the run in `phase` (PHASE_NONE: no download at risk).
FailureReason signal_reason(int signal_number, RunPhase phase);
// "SIGTERM", or the number where the signal has no name.
std::string signal_name(int signal_number);

}  // namespace host

#endif
