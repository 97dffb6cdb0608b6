// The shape every image must have to be taken by the modem: every checksum
// right; record types 00 to 03 only, each with its byte count; an extended
// segment address record first; after each one, data records at
// consecutive load offsets from 0, none past 0xFFFF; then one start segment
// address record and one end-of-file record, and nothing after.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_RECORD_STREAM_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_RECORD_STREAM_H

#include <cstdint>
#include <string>
#include <vector>

#include "record_file.h"

namespace package {

// The records joined as the raw stream; throws PackageError at the first
// record that breaks the shape (`label` names the file when the fault is
// the stream's end).
std::vector<uint8_t> check_record_stream(const std::vector<Record> &records, const std::string &label);

}  // namespace package

#endif
