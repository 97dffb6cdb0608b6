#include "line/web/port_device.h"

#include <emscripten.h>

namespace web {

namespace {

// Bytes the port layer may hold unsent before the next byte waits: well
// inside the room a modem keeps after its XOFF, so that an XOFF still stops
// the flow soon.
constexpr int kMostQueued = 64;

EM_JS(size_t, port_write, (const uint8_t *bytes, size_t count), {
  return Module.fwxLine.write(HEAPU8.slice(bytes, bytes + count));
});
EM_JS(size_t, port_read, (uint8_t *bytes, size_t capacity), {
  const taken = Module.fwxLine.take(capacity);
  HEAPU8.set(taken, bytes);
  return taken.length;
});
EM_JS(int, port_queued, (), { return Module.fwxLine.queued(); });
EM_JS(bool, port_follows_rate, (), { return Module.fwxLine.followsRate; });
EM_JS(bool, port_drained, (), { return Module.fwxLine.drained(); });
EM_JS(void, port_set_rate, (uint32_t bit_rate), { Module.fwxLine.setRate(bit_rate); });
EM_JS(void, port_set_signals, (bool dtr, bool rts), { Module.fwxLine.setSignals(!!dtr, !!rts); });
// The reason the port went, into `text`; false while it holds.
EM_JS(bool, port_lost_reason, (char *text, size_t room), {
  const reason = Module.fwxLine.lostReason();
  if (reason === null) return false;
  stringToUTF8(reason, text, room);
  return true;
});
EM_JS(void, port_close, (), { Module.fwxLine.close(); });

}  // namespace

PortDevice::PortDevice() : follows_rate_(port_follows_rate()) {}

size_t PortDevice::write_some(const uint8_t *bytes, size_t count) {
  return lost() ? 0 : port_write(bytes, count);
}

size_t PortDevice::read_some(uint8_t *bytes, size_t capacity) {
  return lost() ? 0 : port_read(bytes, capacity);
}

int PortDevice::queued() const { return port_queued(); }

int PortDevice::most_queued() const { return kMostQueued; }

bool PortDevice::drained() { return lost() || port_drained(); }

void PortDevice::set_rate(uint32_t bit_rate) {
  if (!lost()) port_set_rate(bit_rate);
}

void PortDevice::set_modem_lines(bool dtr, bool rts) {
  if (!lost()) port_set_signals(dtr, rts);
}

const std::string &PortDevice::lost_reason() const {
  if (lost_reason_.empty()) {
    char text[256];
    if (port_lost_reason(text, sizeof text)) lost_reason_ = text[0] ? text : "the port was lost";
  }
  return lost_reason_;
}

void PortDevice::close() { port_close(); }

}  // namespace web
