#include "record_stream.h"

#include <cstdio>

#include "package_error.h"

namespace package {

namespace {

enum : uint8_t { DATA = 0x00, END_OF_FILE = 0x01, EXTENDED_SEGMENT = 0x02, START_SEGMENT = 0x03 };

std::string hex(unsigned value, int digits) {
  // Room for seven digits; the largest value passed is 0x10000, five digits.
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

void check_record(const Record &record) {
  uint8_t sum = 0;
  for (uint8_t byte : record.bytes) sum = uint8_t(sum + byte);
  if (sum != 0) {
    const uint8_t right = uint8_t(record.bytes.back() - sum);
    throw PackageError(record.where, "checksum " + hex(record.bytes.back(), 2) + " is wrong, " + hex(right, 2) +
                                         " makes the record sum to 0");
  }
  const uint8_t type = record.type();
  if (type > START_SEGMENT) throw PackageError(record.where, "record type " + hex(type, 2) + ", only 00 to 03 are used");
  if (type == DATA) {
    if (record.count() < 1 || record.count() > 16) {
      throw PackageError(record.where, "a data record holds 1 to 16 bytes, not " + std::to_string(record.count()) +
                                           " (the modem takes 16 at most: write the image 16 data bytes a record)");
    }
    return;
  }
  const uint8_t counts[] = {0, 0, 2, 4};
  const char *names[] = {"", "an end-of-file record", "an extended segment address record",
                         "a start segment address record"};
  if (record.count() != counts[type]) {
    throw PackageError(record.where, std::string(names[type]) + " holds " + std::to_string(counts[type]) +
                                         " bytes, not " + std::to_string(record.count()));
  }
  if (record.offset() != 0) throw PackageError(record.where, std::string(names[type]) + " must have load offset 0000");
}

}  // namespace

std::vector<uint8_t> check_record_stream(const std::vector<Record> &records, const std::string &label) {
  std::vector<uint8_t> stream;
  // Wider than a load offset, so that 0x10000 can be told from 0: 16 bytes at FFF0 end at 10000
  // and pass, while at FFF8 they would end at 10008 and are refused.
  uint32_t next_offset = 0;
  bool started = false;  // the start segment address record has come
  for (size_t i = 0; i < records.size(); ++i) {
    const Record &record = records[i];
    check_record(record);
    const uint8_t type = record.type();
    if (i == 0 && type != EXTENDED_SEGMENT) {
      throw PackageError(record.where, "the stream must open with an extended segment address record");
    }
    // This also refuses a second start segment address record.
    if (started && type != END_OF_FILE) {
      throw PackageError(record.where, "only the end-of-file record may follow the start segment address record");
    }
    switch (type) {
      case EXTENDED_SEGMENT: next_offset = 0; break;
      case DATA:
        if (record.offset() != next_offset) {
          throw PackageError(record.where, "data at load offset " + hex(record.offset(), 4) + ", " +
                                               hex(next_offset, 4) + " expected (consecutive from 0 after each segment record)");
        }
        next_offset += record.count();
        if (next_offset > 0x10000) throw PackageError(record.where, "data runs past load offset FFFF");
        break;
      case START_SEGMENT: started = true; break;
      case END_OF_FILE:
        if (!started) throw PackageError(record.where, "end-of-file record without a start segment address record before it");
        if (i + 1 != records.size()) throw PackageError(records[i + 1].where, "nothing may follow the end-of-file record");
        break;
    }
    stream.insert(stream.end(), record.bytes.begin(), record.bytes.end());
  }
  // Tested first, since back() needs at least one record.
  if (records.empty()) throw PackageError(label, "no records");
  if (records.back().type() != END_OF_FILE) throw PackageError(label, "the stream does not end with an end-of-file record");
  return stream;
}

}  // namespace package
