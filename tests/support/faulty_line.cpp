#include "tests/support/faulty_line.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "protocol/modem_constants.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/tick_timers.h"
#include "serial/uart.h"
#include "tests/support/core_port.h"
#include "tests/support/download_chain.h"

namespace fwx_test {

FaultyLine::FaultyLine(modem::Modem &modem, const std::vector<LineFault> &faults) : modem_(modem) {
  for (const LineFault &fault : faults) sides_[fault.on_pc_bytes() ? 0 : 1].faults.emplace(fault.position, fault);
}

// Positions count from 0 over the bytes offered, so a dropped or silenced byte still uses up its
// number.
std::vector<uint8_t> FaultyLine::pass(Toward toward, uint8_t byte, uint32_t bit_rate, line::Picos at) {
  Side &s = sides_[toward == Toward::Modem ? 0 : 1];
  const uint64_t position = s.sent++;
  std::vector<uint8_t> out{byte};
  const auto [first, last] = s.faults.equal_range(position);
  for (auto it = first; it != last; ++it) {
    const LineFault &fault = it->second;
    switch (fault.kind) {
      case FaultKind::Insert:
        out.push_back(fault.value);
        break;
      case FaultKind::Drop:
        // Faults at one position act on the result of those before: after an Insert, the Drop
        // removes the original and the inserted byte remains.
        if (!out.empty()) out.erase(out.begin());
        break;
      case FaultKind::Corrupt:
        if (!out.empty()) out.front() ^= fault.value;
        break;
      case FaultKind::Silence:
        // A value of 0 already gives one tick, and the max keeps a short silence from cutting a
        // longer one. The current byte falls inside the silence and is lost too.
        s.silent_until = std::max(s.silent_until, at + line::tick_time(fault.value + 1u));
        break;
      case FaultKind::Stray:
        // Goes to the PC whichever direction triggered it, and is not removed by the silence check
        // below.
        to_pc_.add(&fault.value, 1, bit_rate, at);
        break;
    }
  }
  if (at < s.silent_until) out.clear();
  return out;
}

// Counts the byte only when it returns true; otherwise pass must follow and count it, so that
// positions stay in step.
bool FaultyLine::untouched(Toward toward, line::Picos at) {
  Side &s = sides_[toward == Toward::Modem ? 0 : 1];
  if (at < s.silent_until || s.faults.count(s.sent) != 0) return false;
  ++s.sent;
  return true;
}

void FaultyLine::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  last_pc_byte_ = at;
  if (untouched(Toward::Modem, at)) {
    modem_.receive(byte, bit_rate, at);
    return;
  }
  for (uint8_t b : pass(Toward::Modem, byte, bit_rate, at)) modem_.receive(b, bit_rate, at);
}

line::Picos FaultyLine::next_event() const { return std::min(modem_.next_event(), to_pc_.next_event()); }

void FaultyLine::advance(line::Picos now, line::LineSink &sink) {
  // The modem goes first, because its bytes come back through arrive into the queue that is
  // delivered next.
  modem_.advance(now, *this);
  to_pc_.deliver(now, sink);
}

// Back to back on the PC's side: an added byte follows the one before it.
void FaultyLine::arrive(uint8_t byte, uint32_t rate, line::Picos at) {
  if (untouched(Toward::Pc, at)) {
    // `at` is the end of the stop bit, so the byte started one byte time earlier.
    to_pc_.add(&byte, 1, rate, at - line::byte_time(rate));
    return;
  }
  const std::vector<uint8_t> out = pass(Toward::Pc, byte, rate, at);
  to_pc_.add(out.data(), out.size(), rate, at - line::byte_time(rate));
}

bool modem_verified(const modem::Modem &modem, const FaultyLine &line) {
  const modem::PhaseStats &code = modem.stats(modem::Phase::Code);
  // Matching flash is not enough: the verdict must be good, and the PC must have sent nothing
  // after the last code byte.
  return modem.flash_matches_modem_code() && code.verdict == ModemDownloadOk &&
         line.last_pc_byte() <= code.last_byte;
}

FaultedDownload faulted_download(const modem::Scenario &scenario, const std::vector<LineFault> &faults,
                                 uint32_t bit_rate, const LineWrapper &wrap) {
  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  modem::Modem modem(scenario);
  FaultyLine line(modem, faults);
  // An empty wrapper puts the faulty line on the machine directly.
  machine.attach_line(wrap ? &wrap(line) : &line);
  open_core_port(bit_rate);
  // Set after the port is opened, since opening resets the core state and starts the tick routine
  // that counts this down.
  IdleTicks = 12;
  while (IdleTicks != 0) wait_pass();
  run_download_chain();
  serial_close();
  // Detached before the line and modem, both locals, are destroyed.
  machine.attach_line(nullptr);
  return {run_status,
          modem.flash_matches_modem_code(),
          modem_verified(modem, line),
          modem.stats(modem::Phase::Code),
          machine.now(),
          line.sent(Toward::Modem),
          line.sent(Toward::Pc)};
}

}  // namespace fwx_test
