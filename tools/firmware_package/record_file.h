// An image file of a package: Intel HEX text (':' records, one a line, CR LF
// or LF) or, when its first byte is not ':', the raw record stream itself.
// Either way it comes out as records in the raw form, each with the place in
// the file it came from.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_RECORD_FILE_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_RECORD_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace package {

struct Record {
  std::vector<uint8_t> bytes;  // count, offset (2), type, data, checksum
  std::string where;           // "FILE:LINE" or "FILE: record N at byte O"

  uint8_t count() const { return bytes[0]; }
  uint16_t offset() const { return uint16_t(bytes[1] << 8 | bytes[2]); }
  uint8_t type() const { return bytes[3]; }
};

// `label` names the file in messages. Throws PackageError on text that is
// not Intel HEX (a byte order mark or a blank before the first ':' among
// it), on a file that is neither HEX nor opens with a whole raw record, or
// on a raw record cut short; checksums and record types are checked by
// check_record_stream.
std::vector<Record> read_records(const std::string &content, const std::string &label);

}  // namespace package

#endif
