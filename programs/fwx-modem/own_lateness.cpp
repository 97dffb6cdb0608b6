#include "programs/fwx-modem/own_lateness.h"

#include <algorithm>
#include <cstdio>

void OwnLateness::woke(line::Picos planned, line::Picos now) {
  if (now > planned) lag_ = std::max(lag_, now - planned);
}

void OwnLateness::flow_control(bool xoff, line::Picos due, line::Picos left, uint64_t sent_before) {
  if (xoff == xoff_standing_) return;
  xoff_standing_ = xoff;
  // An XON keeps what the XOFF before it showed: the bytes it held back may
  // overrun the buffer only now.
  if (!xoff) return;
  xoff_late_ = left > due ? left - due : 0;
  xoff_left_ = left;
  after_xoff_left_ = 0;
  sent_before_ = sent_before;
  lag_before_ = lag_;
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
  const line::Picos lag_before = sent_before_ ? lag_before_ : 0;
  const line::Picos late = std::max({xoff_late_, lag_, lag_before});
  // Bytes sent before the XOFF left count as the sender's unless the modem
  // was late.
  const uint64_t early = late > allowed_ ? sent_before_ : 0;
  const uint64_t senders = after_xoff_left_ > early ? after_xoff_left_ - early : 0;
  if (!new_losses || told_ || senders > room_ || late <= allowed_) return std::nullopt;
  told_ = true;
  const char *what = late == xoff_late_ ? "its XOFF left" : "it woke";
  char text[200];
  std::snprintf(text, sizeof text,
                "its own lateness overran its buffer: %s %.3f ms late, %llu bytes came after its "
                "XOFF left (room for %zu)",
                what, double(late) * 1000 / double(line::kPicosPerSecond),
                static_cast<unsigned long long>(senders), room_);
  return std::string(text);
}
