/*
 * Prints one line for a phase's transfer and remembers its first byte's time, so that repeated
 * checks from the serving loop stay silent until another transfer starts.
 */
#include "programs/fwx-modem/phase_report.h"

#include <cstdio>

void PhaseReporter::check(const modem::Modem &modem, bool at_end) {
  report(modem.stats(modem::Phase::Loader), "loader", loader_, at_end);
  report(modem.stats(modem::Phase::Code), "modem code", code_, at_end);
}

void PhaseReporter::report(const modem::PhaseStats &stats, const char *name, line::Picos &printed,
                           bool at_end) {
  // A phase is known by the time of its first byte.
  if (stats.image_bytes == 0 || stats.first_byte == printed) return;
  // Leaves without marking the phase as printed, so the next check looks again.
  if (!stats.verdict && !at_end) return;
  const double seconds = double(stats.last_byte - stats.first_byte) / double(line::kPicosPerSecond);
  std::printf("%s: %llu bytes received, %.2f s from first to last image byte, ", name,
              static_cast<unsigned long long>(stats.image_bytes), seconds);
  if (stats.verdict) {
    std::printf("verdict %u\n", unsigned(*stats.verdict));
  } else {
    std::printf("no verdict\n");
  }
  // Shows the line at once even when stdout is a fully buffered pipe.
  std::fflush(stdout);
  printed = stats.first_byte;
}
