// The start-up validation of the modem code: image_crc over the chunk table.
#include <gtest/gtest.h>

#include <string>

#include "tests/images/carried_images.h"
#include "tests/support/file_bytes.h"

namespace {

uint16_t crc_of(const Bytes &bytes) {
  uint16_t crc = CrcInitialValue;
  for (uint8_t b : bytes) crc = crc16_step(crc, b);
  return crc;
}

// The expected value is the package's: the CRC of the modem code file the
// build read, worked out here byte by byte.
TEST(ImageCrc, CarriedModemCodeGivesTheExpectedValue) {
  EXPECT_EQ(ExpectedImageCrc, crc_of(fwx_test::file_bytes(FWX_MODEM_CODE_IMG)));
  EXPECT_EQ(image_crc(), ExpectedImageCrc);
  EXPECT_EQ(image_crc(), ExpectedImageCrc) << "a second call starts afresh";
}

// Records that straddle a boundary count once and in order: the chunks give
// the CRC of their concatenation, however the stream is cut.
TEST(ImageCrc, ChunksCountAsOneStream) {
  Bytes joined = modem_code_bytes();
  EXPECT_EQ(crc_of(joined), image_crc());

  // Cuts after one and two bytes, two a byte apart, then the longest chunks.
  std::vector<size_t> cuts = {0};
  for (size_t cut : {1, 2, 40000, 40001}) {
    if (cut < joined.size()) cuts.push_back(cut);
  }
  while (joined.size() - cuts.back() > 0xFFFF) cuts.push_back(cuts.back() + 0xFFFF);
  cuts.push_back(joined.size());
  std::vector<ImageRef> chunks;
  std::vector<uint16_t> lengths;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    chunks.push_back(joined.data() + cuts[i]);
    lengths.push_back(uint16_t(cuts[i + 1] - cuts[i]));
  }
  EXPECT_EQ(chunks_crc(chunks.data(), lengths.data(), uint8_t(chunks.size())), ExpectedImageCrc);
}

class ChangedModemCode : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
      copies_.emplace_back(ImageChunkTable.chunk[i], ImageChunkTable.chunk[i] + ImageChunkTable.length[i]);
    }
  }
  uint8_t &at(size_t position) {
    for (Bytes &chunk : copies_) {
      if (position < chunk.size()) return chunk[position];
      position -= chunk.size();
    }
    throw std::out_of_range("position");
  }
  uint16_t crc() {
    std::vector<ImageRef> chunks;
    for (const Bytes &chunk : copies_) chunks.push_back(chunk.data());
    return chunks_crc(chunks.data(), ImageChunkTable.length, IMAGE_CHUNK_COUNT);
  }
  std::vector<Bytes> copies_;
};

TEST_F(ChangedModemCode, AnySingleByteChangeIsCaught) {
  std::vector<size_t> starts = chunk_starts();
  std::vector<std::pair<std::string, size_t>> positions = {
      {"first record of the stream", 3},
      {"straddling record, before the first boundary", starts[1] - 9},
      {"straddling record, after the first boundary", starts[1] + 11},
      {"last byte of the stream", starts.back() - 1},
  };
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
    positions.push_back({"first byte of chunk " + std::to_string(i + 1), starts[i]});
    positions.push_back({"last byte of chunk " + std::to_string(i + 1), starts[i + 1] - 1});
  }
  ASSERT_EQ(crc(), ExpectedImageCrc);
  for (const auto &[where, position] : positions) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      at(position) ^= flip;
      EXPECT_NE(crc(), ExpectedImageCrc) << where << ", xor 0x" << std::hex << int(flip);
      at(position) ^= flip;
    }
  }
  EXPECT_EQ(crc(), ExpectedImageCrc);
}

}  // namespace
