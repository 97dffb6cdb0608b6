/*
 * Saves bytes or text to disk and renders record streams as Intel HEX; binary output goes through
 * write_text, sharing its failure check.
 */
#include "package_files.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

void write_text(const std::filesystem::path &path, const std::string &text) {
  // Binary mode stops Windows turning "\r\n" into "\r\r\n".
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open is also caught here.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void write_binary(const std::filesystem::path &path, const Bytes &bytes) {
  write_text(path, std::string(bytes.begin(), bytes.end()));
}

std::string intel_hex(const Stream &stream) {
  std::string text;
  char digits[4];
  for (const RecordPlace &record : stream.records) {
    text += ':';
    // Overhead bytes are copied from the stream, not recalculated; 0x0A prints as "0A".
    for (size_t i = 0; i < record.count + kRecordOverhead; ++i) {
      std::snprintf(digits, sizeof digits, "%02X", stream.bytes[record.position + i]);
      text += digits;
    }
    text += "\r\n";
  }
  return text;
}
