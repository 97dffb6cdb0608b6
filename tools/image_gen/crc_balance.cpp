#include "crc_balance.h"

#include <array>

#include "images/crc16_step.h"

namespace {

using EffectTable = std::array<uint16_t, 256>;

// The CRC is linear over GF(2) beyond its initial value: flipping the bits d
// at `position` of an n-byte stream changes the final CRC by the CRC, from
// zero, of d followed by the n - position - 1 zero bytes after it.
EffectTable flip_effects(size_t position, size_t length) {
  std::array<uint16_t, 8> bit_effect;
  for (int bit = 0; bit < 8; ++bit) {
    uint16_t crc = crc16_step(0, uint8_t(1u << bit));
    for (size_t i = position + 1; i < length; ++i) crc = crc16_step(crc, 0);
    bit_effect[bit] = crc;
  }
  EffectTable table{};
  for (unsigned d = 0; d < 256; ++d) {
    for (int bit = 0; bit < 8; ++bit) {
      if (d & (1u << bit)) table[d] ^= bit_effect[bit];
    }
  }
  return table;
}

}  // namespace

uint16_t stream_crc(const Bytes &bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t b : bytes) crc = crc16_step(crc, b);
  return crc;
}

bool balance_crc(ImageModel &model, size_t segment, uint16_t offset, uint16_t target) {
  Stream stream = serialize(model);
  const RecordPlace &record = data_record_holding(stream, segment, offset);
  if (offset + 1 >= record.offset + record.count) return false;  // both bytes in one record

  size_t first = record.position + 4 + (offset - record.offset);
  size_t checksum = record.position + 4 + record.count;
  size_t n = stream.bytes.size();
  EffectTable first_effect = flip_effects(first, n);
  EffectTable second_effect = flip_effects(first + 1, n);
  EffectTable checksum_effect = flip_effects(checksum, n);

  uint16_t crc = stream_crc(stream.bytes);
  uint8_t a0 = stream.bytes[first], b0 = stream.bytes[first + 1], c0 = stream.bytes[checksum];
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      uint8_t c = uint8_t(c0 + a0 + b0 - a - b);  // the record still sums to 0
      uint16_t value = crc ^ first_effect[a ^ a0] ^ second_effect[b ^ b0] ^ checksum_effect[c ^ c0];
      if (value == target) {
        model.segments[segment].bytes[offset] = uint8_t(a);
        model.segments[segment].bytes[offset + 1] = uint8_t(b);
        return true;
      }
    }
  }
  return false;
}
