// Decodes a record stream (Intel HEX layout held as raw bytes) one byte at a
// time, checking each record and writing its data into memory.
#ifndef FWX_MODEM_RECORD_PARSER_H
#define FWX_MODEM_RECORD_PARSER_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "modem/memory_image.h"

namespace modem {

class RecordParser {
 public:
  enum class Outcome {
    Partial,  // the byte belongs to a record not yet complete
    Record,   // it completed a good record
    Bad,      // it completed a record with a wrong checksum, type or length
    End,      // it completed the end-of-file record
  };

  Outcome feed(uint8_t byte, MemoryImage &memory);

 private:
  enum : uint8_t { DATA = 0x00, END_OF_FILE = 0x01, SEGMENT_ADDRESS = 0x02, START_ADDRESS = 0x03 };
  static constexpr size_t kHeader = 4;  // count, offset high, offset low, type

  Outcome complete(MemoryImage &memory);

  std::array<uint8_t, kHeader + 255 + 1> record_{};
  size_t filled_ = 0;
  uint8_t sum_ = 0;
  uint32_t segment_base_ = 0;
};

}  // namespace modem

#endif
