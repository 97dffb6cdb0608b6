// A line device whose far UART has drained only when the test says so: it
// keeps what it is sent, and when each rate took effect; it tells as many
// bytes still queued as the test says.
#ifndef FWX_TESTS_HELD_LINE_DEVICE_H
#define FWX_TESTS_HELD_LINE_DEVICE_H

#include <string>
#include <utility>
#include <vector>

#include "line/line_device.h"

namespace fwx_test {

class HeldLineDevice : public line::LineDevice {
 public:
  size_t write_some(const uint8_t *bytes, size_t count) override {
    sent.append(reinterpret_cast<const char *>(bytes), count);
    return count;
  }
  size_t read_some(uint8_t *, size_t) override { return 0; }
  bool paces_itself() const override { return true; }
  bool follows_rate() const override { return true; }
  bool drained() override { return far_end_drained; }
  int queued() const override { return in_queue; }
  void set_rate(uint32_t bit_rate) override { rates.push_back({bit_rate, sent.size()}); }
  const std::string &lost_reason() const override { return lost_; }
  void close() override {}

  std::string sent;
  // Each rate set, with how many bytes had been sent by then.
  std::vector<std::pair<uint32_t, size_t>> rates;
  bool far_end_drained = true;
  int in_queue = -1;

 private:
  std::string lost_;
};

}  // namespace fwx_test

#endif
