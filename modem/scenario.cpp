/*
 * Turns a text such as "noise=100,code.flow=off" into changes on a base scenario. parse_scenario()
 * cuts it at the commas, and apply() splits each item, picks the phases it addresses and looks the
 * key up in kKeys, whose setter checks the value and stores it. Errors travel back as message
 * text, empty on success, and the first one ends the parse.
 */
#include "modem/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace modem {
namespace {

// Accepts the whole text or nothing: "0x1F" gives 31, while "12a", "-1", a bare "0x" and values
// beyond 64 bits give nullopt.
std::optional<uint64_t> number(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // from_chars does not accept the prefix itself, even in base 16.
    text.remove_prefix(2);
    base = 16;
  }
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The limit itself is allowed.
std::optional<uint64_t> number_up_to(std::string_view text, uint64_t limit) {
  auto value = number(text);
  if (!value || *value > limit) return std::nullopt;
  return value;
}

// Out of range is refused, not truncated: 256 gives nullopt and never becomes 0.
std::optional<uint8_t> byte(std::string_view text) {
  auto value = number_up_to(text, 0xFF);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

// "N@K": a value and an image byte count.
template <typename Value>
std::optional<std::pair<Value, uint64_t>> value_at(std::string_view text, uint64_t limit) {
  // Splits at the first '@'; a second one lands in the count and makes number() fail, as does an
  // empty half.
  size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  auto value = number_up_to(text.substr(0, at), limit);
  auto count = number(text.substr(at + 1));
  if (!value || !count) return std::nullopt;
  // Callers pass a limit that fits Value, so the cast loses nothing.
  return std::pair{static_cast<Value>(*value), *count};
}

// Beyond this a byte would take longer than any run waits (and the byte time
// it scales would no longer fit its integer).
constexpr double kSlowestPace = 1000;

// A positive decimal such as 1, 2.5 or 0.25, at most kSlowestPace. Checked
// here and converted by strtod: the web page's C++ library has no
// from_chars for double.
std::optional<double> factor(std::string_view text) {
  const size_t point = text.find('.');
  // True for an empty part as well, which lets ".5" and "2." through; the search for at least one
  // digit refuses a lone ".".
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const bool decimal = text.find_first_of("0123456789") != std::string_view::npos &&
                       digits(text.substr(0, point)) &&
                       (point == std::string_view::npos || digits(text.substr(point + 1)));
  if (!decimal) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise. Signs, exponents and
  // names such as "inf" were refused above.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // Zero passes the digit check and stops here, as does a digit string too long for a double,
  // which strtod turns into infinity.
  if (!std::isfinite(value) || value <= 0 || value > kSlowestPace) return std::nullopt;
  return value;
}

// Applies one value to a phase; false when the value is not valid for the key.
using Setter = std::function<bool(PhaseScenario &, std::string_view)>;

// One row of the key table. A setter must leave the phase untouched when it returns false.
struct Key {
  std::string_view name;
  std::string_view expected;  // what a valid value looks like, for the message
  Setter set;
};

// The member pointer lets one setter serve every plain byte field, whatever type Field is.
template <typename Field>
Setter set_byte(Field PhaseScenario::*field) {
  return [field](PhaseScenario &phase, std::string_view text) {
    auto value = byte(text);
    if (value) phase.*field = *value;
    return value.has_value();
  };
}

// "none" empties the field, and the modem then sends nothing at that point of the handshake. Empty
// text is not "none" but a bad value.
Setter set_byte_or_none(std::optional<uint8_t> PhaseScenario::*field) {
  return [field](PhaseScenario &phase, std::string_view text) {
    if (text == "none") {
      phase.*field = std::nullopt;
      return true;
    }
    auto value = byte(text);
    if (value) phase.*field = *value;
    return value.has_value();
  };
}

// Names stand without a phase prefix, which apply() removes before the lookup. The setters are
// std::function objects built at start-up, so parsing must not run from another file's static
// initialiser.
const Key kKeys[] = {
    {"answer", "a byte (0-255) or none", set_byte_or_none(&PhaseScenario::answer)},
    {"echo", "a byte (0-255) or none", set_byte_or_none(&PhaseScenario::echo)},
    {"country", "a byte (0-255)", set_byte(&PhaseScenario::country)},
    {"platform", "a byte (0-255)", set_byte(&PhaseScenario::platform)},
    {"reserved", "a byte (0-255)", set_byte(&PhaseScenario::reserved)},
    {"ident", "a count from 0 to 5",
     [](PhaseScenario &phase, std::string_view text) {
       // The modem uses this count to index its array of five identification bytes, so a higher
       // limit here would read past its end.
       auto value = number_up_to(text, 5);
       if (value) phase.ident = static_cast<int>(*value);
       return value.has_value();
     }},
    {"status1", "a byte (0-255)", set_byte(&PhaseScenario::status1)},
    {"status2", "a byte (0-255) or none", set_byte_or_none(&PhaseScenario::status2)},
    {"error", "N@K: a byte and an image byte count",
     [](PhaseScenario &phase, std::string_view text) {
       auto value = value_at<uint8_t>(text, 0xFF);
       if (value) phase.error = ByteAfter{value->first, value->second};
       return value.has_value();
     }},
    {"xoff", "T@K: ticks and an image byte count",
     [](PhaseScenario &phase, std::string_view text) {
       // "18@1000" holds the sender for 18 ticks from the thousandth image byte.
       auto value = value_at<uint32_t>(text, std::numeric_limits<uint32_t>::max());
       if (value) phase.xoff = HoldAfter{value->first, value->second};
       return value.has_value();
     }},
    {"verdict", "a byte (0-255) or none",
     [](PhaseScenario &phase, std::string_view text) {
       if (text == "none") {
         // Stores an empty inner optional, which means "send no verdict". Assigning nullopt would
         // clear the outer one and bring back the verdict from the CRC check.
         phase.verdict = std::optional<uint8_t>();
         return true;
       }
       auto value = byte(text);
       if (value) phase.verdict = value;
       return value.has_value();
     }},
    {"flow", "off or on",
     [](PhaseScenario &phase, std::string_view text) {
       if (text != "off" && text != "on") return false;
       phase.flow = text == "on";
       return true;
     }},
    {"noise", "bytes per million (0-1000000)",
     [](PhaseScenario &phase, std::string_view text) {
       // The limit equals the range LineNoise draws from, so the top value corrupts every byte.
       auto value = number_up_to(text, 1'000'000);
       if (value) phase.noise_ppm = static_cast<uint32_t>(*value);
       return value.has_value();
     }},
    {"seed", "a number",
     [](PhaseScenario &phase, std::string_view text) {
       auto value = number(text);
       if (value) phase.seed = *value;
       return value.has_value();
     }},
    {"chatter", "ticks",
     [](PhaseScenario &phase, std::string_view text) {
       auto value = number_up_to(text, std::numeric_limits<uint32_t>::max());
       if (value) phase.chatter_ticks = static_cast<uint32_t>(*value);
       return value.has_value();
     }},
    {"pace", "a positive factor up to 1000, such as 1 or 2.5",
     [](PhaseScenario &phase, std::string_view text) {
       auto value = factor(text);
       if (value) phase.pace = *value;
       return value.has_value();
     }},
};

const Key *find_key(std::string_view name) {
  for (const Key &key : kKeys)
    if (key.name == name) return &key;
  return nullptr;
}

// One "key=value" item; an empty result means it was applied.
std::string apply(Scenario &scenario, std::string_view item) {
  // Only the first '=' divides the item. An empty item has none, so a trailing or doubled comma is
  // an error.
  size_t equals = item.find('=');
  if (equals == std::string_view::npos) return "scenario item '" + std::string(item) + "' is not key=value";
  std::string_view name = item.substr(0, equals);
  std::string_view value = item.substr(equals + 1);

  // Without a prefix an item applies to both phases; a prefix narrows the list to one.
  PhaseScenario *phases[2] = {&scenario.loader, &scenario.code};
  size_t count = 2;
  if (name.starts_with("loader.")) {
    name.remove_prefix(7);
    count = 1;
  } else if (name.starts_with("code.")) {
    name.remove_prefix(5);
    phases[0] = &scenario.code;
    count = 1;
  }
  const Key *key = find_key(name);
  if (!key) return "unknown scenario key '" + std::string(item.substr(0, equals)) + "'";
  // A value's validity does not depend on the phase, so a bad one fails at the first phase and
  // changes neither.
  for (size_t i = 0; i < count; ++i)
    if (!key->set(*phases[i], value))
      return "bad value '" + std::string(value) + "' for scenario key '" + std::string(item.substr(0, equals)) +
             "': expected " + std::string(key->expected);
  return {};
}

}  // namespace

ScenarioParse parse_scenario(std::string_view text, const Scenario &base) {
  // Starts from the base, so keys not named keep its values and empty text returns it as it is.
  ScenarioParse result{base, {}};
  if (text.empty()) return result;
  for (;;) {
    size_t comma = text.find(',');
    // Items apply from left to right and later ones win: "noise=100,code.noise=0" leaves noise in
    // the loader phase only. After an error the result still holds the items applied before it.
    result.error = apply(result.scenario, text.substr(0, comma));
    if (!result.error.empty() || comma == std::string_view::npos) return result;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace modem
