#include "record_file.h"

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

}  // namespace

std::vector<Record> read_records(const std::string &content, const std::string &label) {
  if (!content.empty() && content[0] == ':') return hex_records(content, label);
  return raw_records(content, label);
}

}  // namespace package
