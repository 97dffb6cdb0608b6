/*
 * Passes line bytes through port_, which escapes them and strips telnet from what is read; a
 * failure in either direction marks the line lost, after which settings are skipped.
 */
#include "line/host/rfc2217_line.h"

#include <cerrno>
#include <cstring>

namespace host {

Rfc2217Line::Rfc2217Line(int fd) : TcpLine(fd, false), port_(fd) {}

size_t Rfc2217Line::write_some(const uint8_t *bytes, size_t count) {
  if (lost() || count == 0) return 0;
  if (port_.write_character(bytes[0]) == 1) return 1;
  // EAGAIN means unsent bytes or a full window: 0 is returned and the line stays up.
  if (errno != EAGAIN) mark_lost(failure(errno));
  return 0;
}

size_t Rfc2217Line::read_some(uint8_t *bytes, size_t capacity) {
  const size_t count = read_raw(bytes, capacity);
  if (count == 0) return 0;
  const std::string_view data = port_.received(bytes, count);
  if (port_.failed()) {
    mark_lost("telnet protocol error");
    return 0;
  }
  if (!data.empty()) std::memcpy(bytes, data.data(), data.size());
  // 0 here can mean the bytes read held only telnet commands.
  return data.size();
}

void Rfc2217Line::set_rate(uint32_t bit_rate) {
  if (!lost()) port_.set_rate(bit_rate);
}

void Rfc2217Line::set_modem_lines(bool dtr, bool rts) {
  if (!lost()) port_.set_modem_lines(dtr, rts);
}

bool Rfc2217Line::set_xon_xoff(bool on) {
  if (!lost()) port_.set_xon_xoff(on);
  return true;
}

}  // namespace host
