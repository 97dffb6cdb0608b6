#include "manifest.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "run/ascii.h"
#include "package_error.h"

namespace package {

namespace {

const std::set<std::string> kKeys = {"name",      "loader",       "modem_code",       "attention",
                                     "answers",   "loader_guard", "modem_code_guard", "modem_code_chunks"};

std::string trimmed(const std::string &text) {
  // Carriage return counts as a blank, so a file with CR LF line ends reads the same.
  const char *blanks = " \t\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string hex_byte(uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

Manifest::Manifest(const std::string &text, const std::string &label) : label_(label) {
  std::istringstream lines(text);
  std::string raw;
  // Skipped lines are counted too, so the number matches the one an editor shows.
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = label_ + ":" + std::to_string(number);
    // Only the first '=' splits the line, so a value may hold more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) throw PackageError(where, "expected \"key = value\"");
    const std::string key = trimmed(line.substr(0, equals));
    if (!kKeys.count(key)) throw PackageError(where, "unknown key \"" + key + "\"");
    // insert leaves an existing entry alone, so on a repeat `known` is the first one, whose line
    // the message gives.
    const auto [known, fresh] = entries_.insert({key, {trimmed(line.substr(equals + 1)), number}});
    if (!fresh) {
      throw PackageError(where, key + " given twice (first on line " + std::to_string(known->second.line) + ")");
    }
  }
}

const ManifestEntry &Manifest::required(const std::string &key) const {
  const auto found = entries_.find(key);
  if (found == entries_.end()) throw PackageError(label_, "no " + key + " given");
  if (found->second.value.empty()) throw PackageError(where(found->second), key + " is empty");
  return found->second;
}

std::vector<uint8_t> Manifest::bytes(const std::string &key, size_t count, bool distinct) const {
  const ManifestEntry &entry = required(key);
  const std::string form = key + ": " + std::to_string(count) + (distinct ? " distinct" : "") +
                           " bytes in hex expected (two digits each, apart)";
  std::istringstream words(entry.value);
  std::vector<uint8_t> bytes;
  for (std::string word; words >> word;) {
    if (word.size() != 2 || hex_digit(word[0]) < 0 || hex_digit(word[1]) < 0) {
      throw PackageError(where(entry), form + ", got \"" + word + "\"");
    }
    const uint8_t value = uint8_t(hex_digit(word[0]) << 4 | hex_digit(word[1]));
    for (uint8_t earlier : bytes) {
      if (distinct && earlier == value) throw PackageError(where(entry), form + ", " + hex_byte(value) + " comes twice");
    }
    bytes.push_back(value);
  }
  // The count is tested last, so a bad or repeated byte is reported before a wrong number of them.
  if (bytes.size() != count) throw PackageError(where(entry), form + ", got " + std::to_string(bytes.size()));
  return bytes;
}

}  // namespace package
