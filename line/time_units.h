// The line's clock: emulated time in picoseconds, fine enough that a byte
// time at any rate and the PC's timer tick are exact enough to add up over
// a whole download.
#ifndef FWX_LINE_TIME_UNITS_H
#define FWX_LINE_TIME_UNITS_H

#include <chrono>
#include <cstdint>
#include <limits>

namespace line {

// Emulated time in picoseconds since the machine started.
using Picos = uint64_t;
constexpr Picos kNever = std::numeric_limits<Picos>::max();
constexpr Picos kPicosPerSecond = 1'000'000'000'000ULL;

// A span of a host's clock, such as the steady clock's time since a start.
template <class Rep, class Period>
constexpr Picos picos(std::chrono::duration<Rep, Period> span) {
  return Picos(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count()) * 1000;
}

// Ten bit times (start, 8 data, stop) at the given rate.
constexpr Picos byte_time(uint32_t bit_rate) { return 10 * kPicosPerSecond / bit_rate; }

// The k-th BIOS timer tick after boot: 1193182 / 65536 Hz, to the picosecond.
constexpr Picos tick_time(uint64_t k) {
  return Picos((unsigned __int128)k * 65536 * kPicosPerSecond / 1193182);
}

}  // namespace line

#endif
