#include "programs/fwx-modem/own_lateness.h"

#include <algorithm>
#include <cstdio>

void OwnLateness::woke(line::Picos planned, line::Picos now) {
  if (now > planned) lag_ = std::max(lag_, now - planned);
}

void OwnLateness::flow_control(bool xoff, line::Picos due, line::Picos left) {
  if (xoff == xoff_standing_) return;
  xoff_standing_ = xoff;
  // An XON keeps what the XOFF before it showed: the bytes it held back may
  // overrun the buffer only now.
  if (!xoff) return;
  xoff_late_ = left > due ? left - due : 0;
  xoff_left_ = left;
  after_xoff_left_ = 0;
  lag_ = 0;
  told_ = false;
}

void OwnLateness::byte_taken(line::Picos at) {
  if (xoff_standing_ && at > xoff_left_) ++after_xoff_left_;
}

std::optional<std::string> OwnLateness::check(uint64_t overrun_bytes) {
  // A new phase counts its losses from 0.
  const bool new_losses = overrun_bytes > overruns_seen_;
  overruns_seen_ = overrun_bytes;
  const line::Picos late = std::max(xoff_late_, lag_);
  if (!new_losses || told_ || after_xoff_left_ > room_ || late <= allowed_) return std::nullopt;
  told_ = true;
  char text[200];
  std::snprintf(text, sizeof text,
                "its own lateness overran its buffer: %s %.3f ms late, %llu bytes came after its "
                "XOFF left (room for %zu)",
                xoff_late_ >= lag_ ? "its XOFF left" : "it woke",
                double(late) * 1000 / double(line::kPicosPerSecond),
                static_cast<unsigned long long>(after_xoff_left_), room_);
  return std::string(text);
}
