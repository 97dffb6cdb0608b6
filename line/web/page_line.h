// The page's port layer on the emulated UART, paced as every line device
// is (line::DeviceLine); the way out waits in the browser's turns.
#ifndef FWX_LINE_WEB_PAGE_LINE_H
#define FWX_LINE_WEB_PAGE_LINE_H

#include <functional>

#include "line/device_line.h"

namespace web {

class PageLine final : public line::DeviceLine {
 public:
  // On the port layer now in Module.fwxLine.
  PageLine();

  // After the run: what is queued is written, rate changes still pending
  // included, `wait_a_moment` between tries (a second at most), then the
  // port layer is told to close.
  void finish(line::Picos now, const std::function<void()> &wait_a_moment);
};

}  // namespace web

#endif
