// A wire trace as a test reads it back: its heading, its burst lines and
// its event lines, and the bytes of each direction joined up.
#ifndef FWX_TESTS_TRACE_FILE_H
#define FWX_TESTS_TRACE_FILE_H

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace fwx_test {

struct TraceLine {
  double seconds = 0;
  char kind = 0;       // '>' or '<' for bytes, '*' for an event
  uint32_t rate = 0;   // of bytes
  std::string bytes;   // of bytes
  std::string event;   // of an event
  std::string text;    // the line as written
};

struct Trace {
  std::vector<std::string> heading;  // the lines starting with '#'
  std::vector<TraceLine> lines;
  std::vector<std::string> unreadable;  // lines that are neither

  // Every byte of one direction, in order.
  std::string bytes(char direction) const {
    std::string all;
    for (const TraceLine &line : lines)
      if (line.kind == direction) all += line.bytes;
    return all;
  }
  std::vector<std::string> events() const {
    std::vector<std::string> all;
    for (const TraceLine &line : lines)
      if (line.kind == '*') all.push_back(line.event);
    return all;
  }
  // The first burst line in `direction` at `rate` whose bytes begin with `start`; null if none.
  const TraceLine *burst(char direction, uint32_t rate, const std::string &start) const {
    for (const TraceLine &line : lines)
      if (line.kind == direction && line.rate == rate && line.bytes.starts_with(start)) return &line;
    return nullptr;
  }
};

inline Trace read_trace(const std::string &path) {
  static const std::regex burst(R"( *(\d+\.\d{6}) ([<>]) +(\d+)((?: [0-9A-F]{2})+)  (.*))");
  static const std::regex event(R"( *(\d+\.\d{6}) \* (.*))");
  Trace trace;
  std::istringstream in(file_text(path));
  for (std::string text_line; std::getline(in, text_line);) {
    std::smatch match;
    TraceLine line;
    line.text = text_line;
    if (text_line.starts_with("#")) {
      trace.heading.push_back(text_line);
      continue;
    }
    if (std::regex_match(text_line, match, burst)) {
      line.seconds = std::stod(match[1]);
      line.kind = match[2].str()[0];
      line.rate = uint32_t(std::stoul(match[3]));
      std::istringstream hex(match[4]);
      for (unsigned value; hex >> std::hex >> value;) line.bytes += char(value);
      // The ASCII column shows each printable byte and '.' for the rest.
      std::string shown;
      for (char c : line.bytes) shown += c >= 0x20 && c < 0x7F ? c : '.';
      if (shown != match[5].str()) {
        trace.unreadable.push_back(text_line);
        continue;
      }
    } else if (std::regex_match(text_line, match, event)) {
      line.seconds = std::stod(match[1]);
      line.kind = '*';
      line.event = match[2];
    } else {
      trace.unreadable.push_back(text_line);
      continue;
    }
    trace.lines.push_back(line);
  }
  return trace;
}

}  // namespace fwx_test

#endif
