// The end of a run as fwx on Linux tells it: the reason of a failed
// handshake or modem wait, of a run that could not start or of one a signal
// ended, as one line on standard error, and with FWX_REPORT one JSON line in
// the report file (keys in man fwx).
#ifndef FWX_PROGRAMS_FWX_RUN_REPORT_H
#define FWX_PROGRAMS_FWX_RUN_REPORT_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "line/host/real_line.h"
#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "programs/fwx/failure_reason.h"
#include "programs/fwx/json_line.h"
#include "programs/fwx/report_file.h"
#include "programs/fwx/sent_image_bytes.h"

namespace host {

enum class RunMode { Download, Identify };

class RunReport {
 public:
  // Takes the start time now.
  RunReport(std::string line, RunMode mode);

  // The report file; false with the reason in `error` when it cannot be
  // opened. Without it only standard error is told.
  bool open_file(const std::string &path, std::string &error);

  // What hangs on the line, once it does; `machine` gives the interrupt
  // state at boot now and at the end, `sent` the image bytes that left.
  void watch(const pc::Machine &machine, const RealLine *real_line,
             const modem::Modem *simulated_modem, const SentImageBytes &sent);

  // The line ended in mid-run; that was told already, and is the reason.
  void line_lost(const std::string &reason) { lost_reason_ = reason; }

  // A run that cannot start (exit code 2, nothing sent): `message` on
  // standard error and the report line, with `cause`.
  void refused(const std::string &cause, const std::string &message);

  // As the process ends with `exit_code`: the reason and the report line,
  // for a run that got past its command line or that a signal ended.
  void finish(int exit_code);

 private:
  JsonObject report(int exit_code, const std::optional<FailureReason> &reason,
                    const char *phase) const;
  const char *phase_name() const;
  void write(const JsonObject &line);

  std::unique_ptr<ReportFile> file_;
  std::string line_;
  RunMode mode_;
  std::chrono::system_clock::time_point started_;
  std::chrono::steady_clock::time_point started_clock_;
  const pc::Machine *machine_ = nullptr;
  const RealLine *real_line_ = nullptr;
  const modem::Modem *simulated_modem_ = nullptr;
  const SentImageBytes *sent_ = nullptr;
  JsonObject boot_interrupts_;
  std::string lost_reason_;
};

// The firmware package the program carries.
JsonObject firmware_json();

}  // namespace host

#endif
