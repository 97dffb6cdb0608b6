// How the simulated modem behaves: a healthy modem by default, or one with
// chosen identification bytes, status bytes, timings and faults.
#ifndef FWX_MODEM_SCENARIO_H
#define FWX_MODEM_SCENARIO_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/modem_constants.h"

namespace modem {

// The download phase a setting belongs to: the one opened by command 2
// (loader) or command 4 (modem code).
enum class Phase { Loader, Code };

// Send `byte` once `after` image bytes of the phase have been received.
struct ByteAfter {
  uint8_t byte;
  uint64_t after;
};

// Hold XOFF for `ticks` once `after` image bytes have been received.
struct HoldAfter {
  uint32_t ticks;
  uint64_t after;
};

struct PhaseScenario {
  // A missing byte is not sent at all.
  std::optional<uint8_t> answer = AnswerSet[0];
  std::optional<uint8_t> echo = IdentQuery;
  uint8_t country = 0xE2;
  uint8_t platform = 13;
  uint8_t reserved = 0;
  uint8_t fourth = 0x07;  // firmware revision; the downloader does not look at it
  int ident = 4;          // identification bytes sent; a fifth one is 0x00
  uint8_t status1 = ModemErasingFlash;
  std::optional<uint8_t> status2 = ModemEraseComplete;
  std::optional<ByteAfter> error;
  std::optional<HoldAfter> xoff;
  // Unset: the verdict the checks give. Set: this byte, or silence when empty.
  std::optional<std::optional<uint8_t>> verdict;
  bool flow = true;
  uint32_t noise_ppm = 0;
  uint64_t seed = 1;
  uint32_t chatter_ticks = 0;
  // During a record stream the receive side takes one byte per `pace` byte
  // times at the slowest (for peers such as DOSBox whose timing is loose).
  double pace = 1.0;
};

struct Scenario {
  PhaseScenario loader;
  PhaseScenario code;

  const PhaseScenario &operator[](Phase phase) const { return phase == Phase::Loader ? loader : code; }
};

struct ScenarioParse {
  Scenario scenario;
  std::string error;  // empty when the text was accepted

  bool ok() const { return error.empty(); }
};

// A comma-separated list of key=value settings over `base`; empty text is
// `base`, by default the healthy modem of the built package.
ScenarioParse parse_scenario(std::string_view text, const Scenario &base = {});

}  // namespace modem

#endif
