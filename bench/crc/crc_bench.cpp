// Start-up validation speed: image_crc over the carried modem code, beside a
// 512-byte-table CRC over the same bytes for scale.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "images/images.h"

namespace {

// The carried modem code, its chunks joined in order.
const std::vector<uint8_t> &modem_code() {
  // Built on the first call only. BM_image_crc makes that call after its timed loop and
  // BM_table_crc_reference before its own, so joining the chunks is never timed.
  static const std::vector<uint8_t> joined = [] {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
      bytes.insert(bytes.end(), ImageChunkTable.chunk[i], ImageChunkTable.chunk[i] + ImageChunkTable.length[i]);
    }
    return bytes;
  }();
  return joined;
}

void BM_image_crc(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(image_crc());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(modem_code().size()));
}
BENCHMARK(BM_image_crc);

// Entry i is what eight single-bit steps make of the value i: shift right, and XOR 0x8408 in
// whenever a 1 falls out. For i = 1 the first step gives 0x8408, the fifth 0x8C48 and the eighth
// 0x1189.
std::array<uint16_t, 256> reflected_table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = uint16_t(i);
    for (int bit = 0; bit < 8; ++bit) value = uint16_t((value & 1) ? (value >> 1) ^ 0x8408 : value >> 1);
    table[i] = value;
  }
  return table;
}

void BM_table_crc_reference(benchmark::State &state) {
  static const std::array<uint16_t, 256> table = reflected_table();
  const std::vector<uint8_t> &bytes = modem_code();
  for (auto _ : state) {
    uint16_t crc = 0xFFFF;
    // The low byte of the CRC, XORed with the data byte, picks the entry. A first byte of 0x00
    // picks entry 0xFF, 0x0F78, and 0x00FF ^ 0x0F78 leaves 0x0F87, as crc16_step does.
    for (uint8_t b : bytes) crc = uint16_t((crc >> 8) ^ table[(crc ^ b) & 0xFF]);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_table_crc_reference);

}  // namespace

BENCHMARK_MAIN();
