// The end of a run as fwx on Linux tells it: the reason of a failed
// handshake or modem wait as one line on standard error, and with
// FWX_REPORT one JSON line in the report file (keys in man fwx).
#ifndef FWX_PROGRAMS_FWX_RUN_REPORT_H
#define FWX_PROGRAMS_FWX_RUN_REPORT_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "line/device_line.h"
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

  // What hangs on the line, once it does (a line device or the simulated
  // modem); `machine` gives the interrupt state at boot now and at the end.
  void watch(const pc::Machine &machine, const line::DeviceLine *device_line,
             const modem::Modem *simulated_modem);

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
  const line::DeviceLine *device_line_ = nullptr;
  const modem::Modem *simulated_modem_ = nullptr;
  JsonObject boot_interrupts_;
  std::string lost_reason_;
};

// The firmware package the program carries.
JsonObject firmware_json();

}  // namespace host

#endif
