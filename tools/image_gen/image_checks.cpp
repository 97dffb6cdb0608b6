/*
 * Confirms that generated record streams have the expected form, throwing std::runtime_error at
 * the first property that fails. The shape check walks the raw bytes beside the list of record
 * places, compares the two, then holds its tallies against the expected counts. The chunk check
 * relies on that list to find what lies at a boundary, so it belongs after the shape check.
 */
#include "image_checks.h"

#include <stdexcept>
#include <string>

#include "firmware_content.h"

namespace {

void require(bool holds, const std::string &what) {
  if (!holds) throw std::runtime_error(what);
}

// Header and checksum bytes count as part of a record. The pointer aims into stream.records; with
// records back to back, null means the position is at or past the end of the last one.
const RecordPlace *record_at(const Stream &stream, size_t position) {
  for (const RecordPlace &r : stream.records) {
    if (position >= r.position && position < r.position + r.count + kRecordOverhead) return &r;
  }
  return nullptr;
}

}  // namespace

void check_shape(const Stream &stream, const ImageShape &shape) {
  std::string name = shape.name;
  const Bytes &bytes = stream.bytes;
  require(bytes.size() == shape.length, name + ": length " + std::to_string(bytes.size()));
  require(stream.records.size() == shape.records, name + ": record count");

  size_t full = 0, short_records = 0, segments = 0, next = 0;
  uint32_t next_offset = 0;  // of the next data record in the current segment
  for (size_t i = 0; i < stream.records.size(); ++i) {
    const RecordPlace &r = stream.records[i];
    size_t end = r.position + r.count + kRecordOverhead;
    // The end is compared with the stream length first, because the checksum loop below reads
    // every byte up to it.
    require(r.position == next && end <= bytes.size(), name + ": records not back to back");
    next = end;
    // The stored checksum is part of the sum, so a whole record adds up to 0 modulo 256: the
    // end-of-file record 00 00 00 01 FF gives 0x100.
    uint8_t sum = 0;
    for (size_t p = r.position; p < end; ++p) sum = uint8_t(sum + bytes[p]);
    require(sum == 0, name + ": bad checksum in record " + std::to_string(i));
    require(bytes[r.position] == r.count && bytes[r.position + 3] == r.type, name + ": record header");
    uint16_t offset = uint16_t(bytes[r.position + 1] << 8 | bytes[r.position + 2]);
    require(r.type == RECORD_DATA || offset == 0, name + ": address record with a load offset");
    switch (r.type) {
      case RECORD_EXTENDED_SEGMENT:
        require(r.count == 2, name + ": segment record length");
        ++segments;
        next_offset = 0;
        break;
      case RECORD_DATA: {
        require(segments > 0, name + ": data before the first segment record");
        require(offset == next_offset, name + ": load offsets not consecutive from 0");
        // Kept in 32 bits: 16 bytes at 0xFFF0 leave 0x10000, which no 16-bit load offset can
        // equal, so further data in that segment fails instead of wrapping to 0.
        next_offset = offset + r.count;
        require(offset + r.count <= 0x10000, name + ": data past offset 0xFFFF");
        require(r.count >= 1 && r.count <= kFullDataBytes, name + ": data record length");
        if (r.count == kFullDataBytes) {
          ++full;
        } else {
          require(r.count >= shape.shortest && r.count <= shape.longest, name + ": short record length");
          ++short_records;
        }
        break;
      }
      case RECORD_START_SEGMENT:
        require(r.count == 4 && i + 2 == stream.records.size(), name + ": start record not next to last");
        break;
      case RECORD_END_OF_FILE:
        require(r.count == 0 && i + 1 == stream.records.size(), name + ": end-of-file record not last");
        break;
    }
  }
  require(next == bytes.size(), name + ": bytes after the end-of-file record");
  require(stream.records.front().type == RECORD_EXTENDED_SEGMENT, name + ": does not open with a segment");
  require(stream.records.back().type == RECORD_END_OF_FILE, name + ": does not end with end of file");
  require(full == shape.full_data_records, name + ": full data records " + std::to_string(full));
  require(short_records == shape.short_data_records, name + ": short data records " + std::to_string(short_records));
  require(segments == shape.segment_records, name + ": segment records " + std::to_string(segments));
}

void check_chunks(const Stream &stream, const std::vector<size_t> &lengths) {
  size_t total = 0, at_start = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    require(lengths[i] >= 1 && lengths[i] <= 0xFFFF, "chunk length out of range");
    total += lengths[i];
    // The last chunk ends where the stream does, and record_at has no record to return there.
    if (i + 1 == lengths.size()) break;
    const RecordPlace *r = record_at(stream, total);
    require(r != nullptr, "chunk boundary beyond the stream");
    if (i == 0) {
      // Nine bytes in means past the 4 header bytes and 5 of the 16 data bytes.
      require(r->count == kFullDataBytes && total - r->position == 9, "first chunk does not end 9 bytes into a full record");
    } else if (r->position == total) {
      ++at_start;
    }
  }
  require(total == stream.bytes.size(), "chunks do not cover the stream");
  require(at_start == 1, "boundaries at a record start: " + std::to_string(at_start));
}

void check_runs(const ImageModel &model, const Stream &stream, size_t limit) {
  for (const Segment &segment : model.segments) {
    // Segments are searched on their own because record headers and checksums can split, in the
    // stream, a run that is whole once loaded. The stream check below finds runs that those added
    // bytes create.
    require(longest_run(segment.bytes) <= limit,
            "a long run of one value in the segment at paragraph " + std::to_string(segment.base));
  }
  require(longest_run(stream.bytes) <= limit, "a long run of one value in the stream");
}
