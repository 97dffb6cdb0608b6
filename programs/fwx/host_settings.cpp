/*
 * Reads the FWX_ variables through a lookup function and lays them over the defaults in
 * HostSettings. An unset variable leaves its default, and the first bad value ends the reading
 * with a message. The order matters: the line and the clock must be known before the last step,
 * which either parses the modem scenario or refuses virtual time.
 */
#include "programs/fwx/host_settings.h"

#include <charconv>
#include <string_view>

namespace host {

namespace {

// std::from_chars takes no 0x prefix, so it is removed first: "0x3E8" in base 16 gives 1000. The
// end check refuses trailing characters, and an overflow shows in the status.
bool parse_number(std::string_view text, int base, unsigned long &value) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

// The 8259 the machine has is the master: IRQ 1 to 7 (0 is the timer's).
bool parse_uart(std::string_view text, pc::UartPlacement &placement) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  unsigned long base = 0, irq = 0;
  // Eight registers must fit below 64K: 0xFFF8 + 7 is 0xFFFF, the last port. The check also makes
  // the later cast to uint16_t lossless.
  if (!parse_number(text.substr(0, comma), 16, base) || base == 0 || base > 0xFFF8) return false;
  if (!parse_number(text.substr(comma + 1), 10, irq) || irq < 1 || irq > 7) return false;
  placement = {uint16_t(base), uint8_t(irq)};
  return true;
}

}  // namespace

// The new entry goes to the end of the list, whatever place the replaced one had.
void place_uart(std::vector<pc::UartPlacement> &uarts, pc::UartPlacement placement) {
  std::erase_if(uarts, [&](const pc::UartPlacement &p) { return p.base == placement.base; });
  uarts.push_back(placement);
}

bool read_host_settings(const Environment &environment, HostSettings &settings,
                        std::string &error) {
  // Read first, so that a run refused for another setting is still reported.
  if (const char *line = environment("FWX_LINE"); line && *line) settings.line = line;
  if (const char *report = environment("FWX_REPORT")) settings.report_path = report;
  if (const char *trace = environment("FWX_TRACE")) settings.trace_path = trace;
  if (const char *clock = environment("FWX_CLOCK")) {
    const std::string_view value = clock;
    if (value == "virtual") {
      settings.clock = pc::ClockMode::Virtual;
    } else if (value == "real") {
      settings.clock = pc::ClockMode::Real;
    } else {
      error = "FWX_CLOCK=" + std::string(value) + ": expected virtual or real";
      return false;
    }
  }
  if (const char *uart = environment("FWX_UART")) {
    pc::UartPlacement placement{};
    if (!parse_uart(uart, placement)) {
      error = "FWX_UART=" + std::string(uart) + ": expected 0xBASE,IRQ with IRQ 1 to 7";
      return false;
    }
    // main has already placed the command line's UART, so this one wins at the same base.
    place_uart(settings.uarts, placement);
  }
  // FWX_MODEM is looked up only for the simulated line; on a real one even a malformed value goes
  // unnoticed.
  if (settings.simulated_line()) {
    const char *scenario = environment("FWX_MODEM");
    const modem::ScenarioParse parsed = modem::parse_scenario(scenario ? scenario : "");
    if (!parsed.ok()) {
      error = "FWX_MODEM: " + parsed.error;
      return false;
    }
    settings.scenario = parsed.scenario;
  } else if (settings.clock == pc::ClockMode::Virtual) {
    // Virtual time would run the emulated PC ahead of a modem that lives in real time.
    error = "FWX_CLOCK=virtual works only with the simulated modem (FWX_LINE=sim), not with " +
            settings.line;
    return false;
  }
  return true;
}

}  // namespace host
