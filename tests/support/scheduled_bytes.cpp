/*
 * Queues bytes with the time each one's stop bit ends, and hands them to a sink once that time has
 * come.
 */
#include "tests/support/scheduled_bytes.h"

#include <algorithm>

namespace pc {

void ScheduledBytes::add(const uint8_t *bytes, size_t count, uint32_t bit_rate, line::Picos start) {
  line::Picos at = std::max(start, last_end_);
  for (size_t i = 0; i < count; ++i) {
    at += line::byte_time(bit_rate);
    queue_.push_back({bytes[i], bit_rate, at});
  }
  last_end_ = at;
}

void ScheduledBytes::deliver(line::Picos now, line::LineSink &sink) {
  while (!queue_.empty() && queue_.front().at <= now) {
    // Taken off the queue before the sink is called, so the entry is gone by the time the sink
    // reacts.
    Byte b = queue_.front();
    queue_.pop_front();
    sink.arrive(b.value, b.bit_rate, b.at);
  }
}

}  // namespace pc
