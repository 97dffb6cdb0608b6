/*
 * Turns an image's segments into a flat byte stream and keeps, beside the bytes, a list of where
 * each record lies. Both grow together in one append helper, so the list follows stream order and
 * a lookup by segment and offset need not parse the bytes.
 */
#include "image_model.h"

#include <algorithm>
#include <stdexcept>

namespace {

void append_record(Stream &stream, RecordType type, uint16_t offset, const uint8_t *data, size_t count,
                   size_t segment) {
  // Noted before any byte is appended, while the stream's size is still this record's start.
  stream.records.push_back({stream.bytes.size(), type, uint8_t(count), segment, offset});
  Bytes &out = stream.bytes;
  size_t first = out.size();
  out.push_back(uint8_t(count));
  out.push_back(uint8_t(offset >> 8));
  out.push_back(uint8_t(offset));
  out.push_back(type);
  out.insert(out.end(), data, data + count);
  uint8_t sum = 0;
  for (size_t i = first; i < out.size(); ++i) sum = uint8_t(sum + out[i]);
  // Makes the record sum to 0 modulo 256: 02 00 00 02 20 00 adds up to 0x24, so the checksum is
  // 0xDC.
  out.push_back(uint8_t(-sum));
}

void append_high_first(Bytes &out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

}  // namespace

Stream serialize(const ImageModel &model) {
  Stream stream;
  for (size_t s = 0; s < model.segments.size(); ++s) {
    const Segment &segment = model.segments[s];
    // Load offsets have 16 bits, so a segment holds at most 0x10000 bytes, its last full record at
    // 0xFFF0.
    if (segment.bytes.empty() || segment.bytes.size() > 0x10000) {
      throw std::runtime_error("segment length out of range");
    }
    Bytes base;
    append_high_first(base, segment.base);
    append_record(stream, RECORD_EXTENDED_SEGMENT, 0, base.data(), base.size(), s);
    for (size_t offset = 0; offset < segment.bytes.size(); offset += kFullDataBytes) {
      size_t count = std::min(kFullDataBytes, segment.bytes.size() - offset);
      append_record(stream, RECORD_DATA, uint16_t(offset), &segment.bytes[offset], count, s);
    }
  }
  Bytes start;
  append_high_first(start, model.start.segment);
  append_high_first(start, model.start.offset);
  append_record(stream, RECORD_START_SEGMENT, 0, start.data(), start.size(), 0);
  append_record(stream, RECORD_END_OF_FILE, 0, nullptr, 0, 0);
  return stream;
}

// The reference points into stream.records and lasts only until that vector changes.
const RecordPlace &data_record_holding(const Stream &stream, size_t segment, uint16_t offset) {
  for (const RecordPlace &r : stream.records) {
    if (r.type == RECORD_DATA && r.segment == segment && offset >= r.offset && offset < r.offset + r.count) {
      return r;
    }
  }
  throw std::runtime_error("no data record holds that byte");
}
