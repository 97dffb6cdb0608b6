// A line device of this machine on the emulated UART: input on its
// descriptor raises a flag (see input_signal.h), so the line looks for it
// only when some came, and the way out waits for the bytes to leave.
#ifndef FWX_HOST_REAL_LINE_H
#define FWX_HOST_REAL_LINE_H

#include <memory>

#include "line/device_line.h"

namespace host {

class RealLine final : public line::DeviceLine {
 public:
  explicit RealLine(std::unique_ptr<line::LineDevice> device);

  // The descriptor the idle hook wakes on; -1 once lost.
  int fd() const { return device().descriptor(); }
  // The way out, after the run: what is queued is written at once and has
  // left (for a second at most), then the line is closed.
  void finish(line::Picos now);

 private:
  // Only when input came: a read that finds nothing is a system call per event.
  bool input_may_have_come() override;
};

}  // namespace host

#endif
