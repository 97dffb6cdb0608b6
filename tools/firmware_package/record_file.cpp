#include "record_file.h"

#include <cstdio>

#include "run/ascii.h"
#include "package_error.h"

namespace package {

namespace {

constexpr size_t kRecordOverhead = 5;  // count, offset (2), type, checksum

Record hex_record(const std::string &line, const std::string &where) {
  if (line.empty() || line[0] != ':') throw PackageError(where, "a HEX record line must open with ':'");
  const std::string digits = line.substr(1);
  if (digits.size() % 2 != 0) throw PackageError(where, "odd number of hex digits");
  Record record{{}, where};
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]), low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) {
      throw PackageError(where, "\"" + digits.substr(high < 0 ? i : i + 1, 1) + "\" is not a hex digit");
    }
    record.bytes.push_back(uint8_t(high << 4 | low));
  }
  // This comes before count(), which reads the first byte: a line of just ":" has none.
  if (record.bytes.size() < kRecordOverhead) throw PackageError(where, "a record is at least 5 bytes (10 digits)");
  if (record.bytes.size() != record.count() + kRecordOverhead) {
    throw PackageError(where, "byte count " + std::to_string(record.count()) + " but " +
                                  std::to_string(record.bytes.size() - kRecordOverhead) + " data bytes on the line");
  }
  return record;
}

std::vector<Record> hex_records(const std::string &content, const std::string &label) {
  std::vector<Record> records;
  size_t start = 0;
  // A final line end adds no line, as `start` then equals the size; an empty line elsewhere
  // reaches hex_record and is refused for its missing ':'.
  for (int number = 1; start < content.size(); ++number) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    records.push_back(hex_record(line, label + ":" + std::to_string(number)));
    start = end + 1;
  }
  return records;
}

std::vector<Record> raw_records(const std::string &content, const std::string &label) {
  std::vector<Record> records;
  for (size_t at = 0; at < content.size();) {
    const std::string where =
        label + ": record " + std::to_string(records.size() + 1) + " at byte " + std::to_string(at);
    // The cast keeps counts above 127 from turning negative where char is signed. The length is at
    // least 5, so the loop always moves on.
    const size_t length = uint8_t(content[at]) + kRecordOverhead;
    if (content.size() - at < length) {
      throw PackageError(where, "cut short: " + std::to_string(length) + " bytes announced, " +
                                    std::to_string(content.size() - at) + " left");
    }
    records.push_back({std::vector<uint8_t>(content.begin() + long(at), content.begin() + long(at + length)), where});
    at += length;
  }
  return records;
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A raw stream's first record is there whole and sums to 0.
bool whole_record_first(const std::string &content) {
  const size_t length = uint8_t(content[0]) + kRecordOverhead;
  if (content.size() < length) return false;
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = uint8_t(sum + uint8_t(content[i]));
  return sum == 0;
}

std::string opening_bytes(const std::string &content) {
  std::string out;
  char hex[4];
  for (size_t i = 0; i < content.size() && i < 4; ++i) {
    std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", uint8_t(content[i]));
    out += hex;
  }
  return out;
}

}  // namespace

std::vector<Record> read_records(const std::string &content, const std::string &label) {
  if (content.empty()) return {};
  if (content[0] == ':') return hex_records(content, label);
  // HEX text with something before its first ':'.
  const bool marked = content.starts_with(kByteOrderMark);
  size_t first = marked ? 3 : 0;
  while (first < content.size() && is_blank(content[first])) ++first;
  if (first < content.size() && content[first] == ':') {
    throw PackageError(label + ":1", std::string(marked ? "a byte order mark (EF BB BF)" : "a blank") +
                                         " before the first record; Intel HEX opens with ':'");
  }
  if (!whole_record_first(content)) {
    throw PackageError(label, "neither Intel HEX nor a raw record stream: it opens with " + opening_bytes(content) +
                                  ", where ':' (HEX) or an extended segment address record (02 00 00 02 ...) "
                                  "was expected");
  }
  return raw_records(content, label);
}

}  // namespace package
