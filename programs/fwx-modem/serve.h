// The serving loop of fwx-modem: the simulated modem on a line device, on
// the wall clock, until the other side goes away.
#ifndef FWX_PROGRAMS_FWX_MODEM_SERVE_H
#define FWX_PROGRAMS_FWX_MODEM_SERVE_H

#include <cstdint>

#include "line/host/line_trace.h"
#include "line/line_device.h"
#include "line/time_units.h"
#include "modem/modem.h"

// The fastest rate of the line, the spacing of bytes when nothing tells the rate.
constexpr uint32_t kFastestRate = 115200;

struct ServeSettings {
  // What a modem waiting for the attention hears it at where nothing tells
  // the rate (it autobauds); after that, the rate it expects.
  uint32_t attention_rate;
  uint32_t fixed_rate;  // the line's only rate; 0 when it has none
  // A peer that has not come by then is not waited for any longer.
  line::Picos give_up_at;
};

// The wall clock since the first call: the trace's times and the wait for a peer.
line::Picos monotonic_now();
// How long a modem in the background waits for its peer: until then.
line::Picos peer_wait_limit();
void nobody_came();

void serve(modem::Modem &modem, line::LineDevice &device, const ServeSettings &settings,
           host::LineTrace *trace);

#endif
