// The end of a run as fwx on Linux tells it: the reason of a failed
// handshake or modem wait as one line on standard error, and with
// FWX_REPORT one JSON line in the report file (keys in man fwx).
#ifndef FWX_PROGRAMS_FWX_RUN_REPORT_H
#define FWX_PROGRAMS_FWX_RUN_REPORT_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "programs/fwx/failure_reason.h"
#include "programs/fwx/json_line.h"
#include "programs/fwx/report_file.h"

namespace host {

class RunReport {
 public:
  // Takes the start time now; `file` may be null (no report asked for).
  RunReport(std::unique_ptr<ReportFile> file, std::string line);

  // A rate the line's far end has not acknowledged after `patience`, 0 when
  // none (an RFC 2217 server's; no other line acknowledges).
  using UnacknowledgedRate = std::function<uint32_t(std::chrono::milliseconds patience)>;

  // What hangs on the line, once it does; `machine` gives the interrupt
  // state at boot now and at the end.
  void watch(const pc::Machine &machine, const modem::Modem *simulated_modem,
             UnacknowledgedRate unacknowledged_rate = {});

  // The line ended in mid-run; that was told already, and is the reason.
  void line_lost(const std::string &reason) { lost_reason_ = reason; }

  // As the process ends with `exit_code`: the reason and the report line,
  // for a run that got past its command line.
  void finish(int exit_code);

 private:
  JsonObject report(int exit_code, const std::optional<FailureReason> &reason) const;

  std::unique_ptr<ReportFile> file_;
  std::string line_;
  std::chrono::system_clock::time_point started_;
  std::chrono::steady_clock::time_point started_clock_;
  const pc::Machine *machine_ = nullptr;
  UnacknowledgedRate unacknowledged_rate_;
  const modem::Modem *simulated_modem_ = nullptr;
  JsonObject boot_interrupts_;
  std::string lost_reason_;
};

// The firmware package the program carries.
JsonObject firmware_json();

}  // namespace host

#endif
