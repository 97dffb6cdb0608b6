// One line per phase that took image bytes, printed when its verdict goes
// out, or at the end when none did.
#ifndef FWX_PROGRAMS_FWX_MODEM_PHASE_REPORT_H
#define FWX_PROGRAMS_FWX_MODEM_PHASE_REPORT_H

#include "line/time_units.h"
#include "modem/modem.h"

class PhaseReporter {
 public:
  void check(const modem::Modem &modem, bool at_end);

 private:
  static void report(const modem::PhaseStats &stats, const char *name, line::Picos &printed,
                     bool at_end);

  line::Picos loader_ = line::kNever;
  line::Picos code_ = line::kNever;
};

#endif
