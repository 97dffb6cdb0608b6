#include "line/web/page_line.h"

#include <emscripten.h>

#include <algorithm>

namespace web {

namespace {

// The port layer may still hold this many bytes after the browser had its
// turn before the UART waits for it: a few byte times, well inside the
// modem's room after its XOFF, so that an XOFF still stops the flow almost
// at once. (What was just handed over is on time: the machine hands bytes
// at their stop bit's time on the wall clock.)
constexpr uint32_t kMostAhead = 16;

// The port layer, Module.fwxLine (programs/web/port_layer.js).
EM_JS(void, port_write, (const uint8_t *bytes, size_t count), {
  Module.fwxLine.write(HEAPU8.slice(bytes, bytes + count));
});
EM_JS(void, port_set_rate, (uint32_t bit_rate), { Module.fwxLine.setRate(bit_rate); });
EM_JS(void, port_set_signals, (int dtr, int rts), { Module.fwxLine.setSignals(!!dtr, !!rts); });
EM_JS(uint32_t, port_backlog, (), { return Module.fwxLine.backlog(); });
// Copies at most `room` received bytes to `bytes`; how many.
EM_JS(size_t, port_take, (uint8_t *bytes, size_t room), {
  const taken = Module.fwxLine.take(room);
  HEAPU8.set(taken, bytes);
  return taken.length;
});
// The reason the port went, into `text`; false while it holds.
EM_JS(bool, port_lost_reason, (char *text, size_t room), {
  const reason = Module.fwxLine.lostReason();
  if (reason === null) return false;
  stringToUTF8(reason, text, room);
  return true;
});

}  // namespace

void PageLine::receive(uint8_t byte, uint32_t, line::Picos) {
  if (!lost_) outgoing_.push_back(byte);
}

void PageLine::line_state(uint32_t bit_rate, bool dtr, bool rts, line::Picos) {
  if (lost_) return;
  if (bit_rate != rate_) {
    // The bytes sent at the old rate go first, at that rate.
    write_due();
    rate_ = bit_rate;
    port_set_rate(bit_rate);
  }
  if (int(dtr) != dtr_ || int(rts) != rts_) {
    dtr_ = dtr, rts_ = rts;
    port_set_signals(dtr, rts);
  }
}

line::Picos PageLine::ready_for_byte(line::Picos now) {
  if (lost_ || backlog_ < kMostAhead) return now;
  return now + line::byte_time(std::max(rate_, 1u));
}

line::Picos PageLine::next_event() const {
  return incoming_.empty() ? line::kNever : incoming_.front().at;
}

void PageLine::advance(line::Picos now, line::LineSink &sink) {
  while (!incoming_.empty() && incoming_.front().at <= now) {
    sink.arrive(incoming_.front().byte, rate_, incoming_.front().at);
    incoming_.pop_front();
  }
}

void PageLine::write_due() {
  if (lost_) return;
  if (!outgoing_.empty()) port_write(outgoing_.data(), outgoing_.size());
  outgoing_.clear();
}

void PageLine::pump(line::Picos now) {
  if (lost_) return;
  uint8_t bytes[4096];
  const line::Picos spacing = line::byte_time(std::max(rate_, 1u));
  for (size_t count; (count = port_take(bytes, sizeof bytes)) != 0;) {
    for (size_t i = 0; i < count; ++i) {
      last_arrival_ = std::max(now, last_arrival_ + spacing);
      incoming_.push_back({bytes[i], last_arrival_});
    }
  }
  backlog_ = port_backlog();
  char reason[256];
  if (port_lost_reason(reason, sizeof reason)) {
    lost_ = true;
    if (on_lost_) on_lost_(reason, now);
  }
}

}  // namespace web
