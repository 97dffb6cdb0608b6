// Whether the modem's own lateness overran its receive buffer. A real modem
// never stalls; fwx-modem is a process on a host that may be loaded. Bytes
// that came between the moment its XOFF was due and the moment the XOFF left
// (or before it could leave at all) are its own doing, and so are those the
// sender had sent before the XOFF left, which a late modem reads late; the
// rest are the sender's, who had the modem's room after an XOFF to stop in.
#ifndef FWX_PROGRAMS_FWX_MODEM_OWN_LATENESS_H
#define FWX_PROGRAMS_FWX_MODEM_OWN_LATENESS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "line/time_units.h"

class OwnLateness {
 public:
  // `room`: the bytes the modem can still take once it has sent XOFF;
  // `allowed`: how late it may be by design (the batching of its reads).
  OwnLateness(size_t room, line::Picos allowed) : room_(room), allowed_(allowed) {}

  // The serve loop woke at `now`, having planned to wake by `planned`.
  void woke(line::Picos planned, line::Picos now);
  // The modem's XOFF (or XON), due at `due`, left the wire at `left`, when
  // `sent_before` bytes that the sender had sent before it were still to come
  // to the modem: its own doing only where it woke late, since a sender
  // faster than the line leaves such bytes too.
  void flow_control(bool xoff, line::Picos due, line::Picos left, uint64_t sent_before);
  // A byte from the wire whose stop bit ended at `at`.
  void byte_taken(line::Picos at);
  // After the modem ran, with the bytes it has lost to overruns so far: what
  // to tell, once per stop, when new losses are its own doing.
  std::optional<std::string> check(uint64_t overrun_bytes);

 private:
  const size_t room_;
  const line::Picos allowed_;
  line::Picos lag_ = 0;  // the most the loop woke late since the last XOFF
  bool xoff_standing_ = false;
  // The last XOFF: how long after it was due it left, when, and the bytes
  // stamped after that while it stood.
  line::Picos xoff_late_ = 0;
  line::Picos xoff_left_ = 0;
  uint64_t after_xoff_left_ = 0;
  // What the sender had sent before that XOFF left and was still to come,
  // and the most the loop woke late before it.
  uint64_t sent_before_ = 0;
  line::Picos lag_before_ = 0;
  uint64_t overruns_seen_ = 0;
  bool told_ = false;  // about this stop
};

#endif
