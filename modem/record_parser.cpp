/*
 * Gathers bytes into one record at a time with a running sum, and acts on a record only when its
 * last byte is in. The segment base outlives its record and applies to the data records that
 * follow.
 */
#include "modem/record_parser.h"

namespace modem {

RecordParser::Outcome RecordParser::feed(uint8_t byte, MemoryImage &memory) {
  record_[filled_++] = byte;
  sum_ = static_cast<uint8_t>(sum_ + byte);
  // The count comes first, so the length is known from byte one: count 16 completes at byte 21.
  if (filled_ < kHeader + record_[0] + 1) return Outcome::Partial;
  Outcome outcome = complete(memory);
  filled_ = 0;
  sum_ = 0;
  return outcome;
}

RecordParser::Outcome RecordParser::complete(MemoryImage &memory) {
  const uint8_t count = record_[0];
  const uint16_t offset = static_cast<uint16_t>(record_[1] << 8 | record_[2]);
  const uint8_t *data = &record_[kHeader];
  if (sum_ != 0) return Outcome::Bad;
  switch (record_[3]) {
    case DATA:
      // The offset wraps within its segment: after 0xFFFF comes 0x0000.
      for (uint8_t i = 0; i < count; ++i)
        memory.write(segment_base_ * 16 + static_cast<uint16_t>(offset + i), data[i]);
      return Outcome::Record;
    case END_OF_FILE:
      return count == 0 ? Outcome::End : Outcome::Bad;
    case SEGMENT_ADDRESS:
      if (count != 2) return Outcome::Bad;
      segment_base_ = static_cast<uint32_t>(data[0] << 8 | data[1]);
      return Outcome::Record;
    case START_ADDRESS:
      return count == 4 ? Outcome::Record : Outcome::Bad;
    default:
      return Outcome::Bad;
  }
}

}  // namespace modem
