// The state of the emulated PC's interrupt plumbing at boot and at exit, for
// tests that check a run leaves every vector and the 8259 mask as it found
// them.
#ifndef FWX_HOST_PC_REPORT_H
#define FWX_HOST_PC_REPORT_H

#include <optional>
#include <string>

#include "platform/pc/machine.h"

namespace host {

class PcReport {
 public:
  // Takes the boot state now.
  explicit PcReport(const pc::Machine &machine);
  // `flash_matches`: the simulated modem's verdict on its flash, when there is one.
  void write(const std::string &path, std::optional<bool> flash_matches) const;

 private:
  std::string snapshot(const char *when) const;

  const pc::Machine &machine_;
  std::string boot_;
};

}  // namespace host

#endif
