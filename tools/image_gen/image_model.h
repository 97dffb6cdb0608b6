// An image as the modem sees it (segments of bytes and a start address) and
// its record stream: Intel HEX records held as raw bytes.
#ifndef FWX_TOOLS_IMAGE_GEN_IMAGE_MODEL_H
#define FWX_TOOLS_IMAGE_GEN_IMAGE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Segment {
  uint16_t base;  // paragraph
  Bytes bytes;    // loaded from offset 0 on
};

struct FarPointer {
  uint16_t segment;
  uint16_t offset;
};

struct ImageModel {
  std::vector<Segment> segments;
  FarPointer start;
};

enum RecordType : uint8_t {
  RECORD_DATA = 0x00,
  RECORD_END_OF_FILE = 0x01,
  RECORD_EXTENDED_SEGMENT = 0x02,
  RECORD_START_SEGMENT = 0x03,
};

constexpr size_t kRecordOverhead = 5;  // count, offset (2), type, checksum
constexpr size_t kFullDataBytes = 16;

// Where one record lies in the stream and what it holds.
struct RecordPlace {
  size_t position;
  RecordType type;
  uint8_t count;
  size_t segment;   // data records: index into ImageModel::segments
  uint16_t offset;  // data records: load offset of the first data byte
};

struct Stream {
  Bytes bytes;
  std::vector<RecordPlace> records;
};

// Each segment becomes an extended segment address record and 16-byte data
// records, the last one shorter when the segment length asks for it.
Stream serialize(const ImageModel &model);

// The data record holding a segment's byte at `offset`.
const RecordPlace &data_record_holding(const Stream &stream, size_t segment, uint16_t offset);

#endif
