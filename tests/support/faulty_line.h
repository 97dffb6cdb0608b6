// The simulated modem behind a line that loses, adds, alters and silences
// bytes at chosen places in each direction, and the download run over it
// with the check that matters most: the run reports success only when the
// modem's own verdict on its whole, correct flash said so.
#ifndef FWX_TESTS_SUPPORT_FAULTY_LINE_H
#define FWX_TESTS_SUPPORT_FAULTY_LINE_H

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "line/peer.h"
#include "modem/modem.h"
#include "tests/support/scheduled_bytes.h"

namespace fwx_test {

enum class Toward : uint8_t { Modem, Pc };

enum class FaultKind : uint8_t {
  Insert,   // `value` follows the byte
  Drop,     // the byte is lost
  Corrupt,  // the byte arrives XORed with `value`
  Silence,  // the byte and all after it for `value` + 1 ticks are lost
  // Toward the PC only, keyed by the PC's own bytes: `value` reaches it as
  // its byte at `position` leaves (a stray byte at any moment of a stream).
  Stray,
};

struct LineFault {
  Toward toward;
  FaultKind kind;
  uint64_t position;  // index of the byte among those sent that way, from 0
  uint8_t value;

  // Whether `position` counts the PC's bytes (else the modem's).
  bool on_pc_bytes() const { return toward == Toward::Modem || kind == FaultKind::Stray; }
};

class FaultyLine final : public line::Peer, private line::LineSink {
 public:
  FaultyLine(modem::Modem &modem, const std::vector<LineFault> &faults);

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  line::Picos next_event() const override;
  void advance(line::Picos now, line::LineSink &sink) override;

  // Bytes sent each way so far, before any fault.
  uint64_t sent(Toward toward) const { return side(toward).sent; }
  // When the PC's last byte left it; 0 before its first.
  line::Picos last_pc_byte() const { return last_pc_byte_; }

 private:
  struct Side {
    std::multimap<uint64_t, LineFault> faults;  // by position
    uint64_t sent = 0;
    line::Picos silent_until = 0;
  };
  const Side &side(Toward toward) const { return sides_[toward == Toward::Modem ? 0 : 1]; }
  // True, and the byte counted, when no fault touches it (the common case,
  // kept free of allocation).
  bool untouched(Toward toward, line::Picos at);
  // The bytes that go on for one byte sent.
  std::vector<uint8_t> pass(Toward toward, uint8_t byte, uint32_t bit_rate, line::Picos at);
  void arrive(uint8_t byte, uint32_t rate, line::Picos at) override;

  modem::Modem &modem_;
  Side sides_[2];
  pc::ScheduledBytes to_pc_;
  line::Picos last_pc_byte_ = 0;
};

struct FaultedDownload {
  int16_t status;        // run_status when the download chain ended
  bool flash_matches;    // the modem's flash holds exactly the carried code
  bool verified;         // and the modem gave its verdict 20 on it after the PC's last byte
  modem::PhaseStats code;
  line::Picos took;        // emulated time from boot to the end of the chain
  uint64_t sent_to_modem;
  uint64_t sent_to_pc;
};

// A whole download takes under a minute of emulated time; ten is a hang.
constexpr line::Picos kLongestDownload = 600 * line::kPicosPerSecond;

// The modem, not the line, said the whole image is in its flash and right.
bool modem_verified(const modem::Modem &modem, const FaultyLine &line);

// Puts something between the faulty line and the UART (a trace, say).
using LineWrapper = std::function<line::Peer &(line::Peer &line)>;

// One download chain on a freshly booted emulated PC in virtual time, the
// modem of `scenario` behind a line with these faults, the port at `bit_rate`.
FaultedDownload faulted_download(const modem::Scenario &scenario, const std::vector<LineFault> &faults,
                                 uint32_t bit_rate = 57600, const LineWrapper &wrap = {});

}  // namespace fwx_test

#endif
