// The DOS build's image data: blocks are paragraphs of one image area that
// DOS loads first, before the program's segment. Here it is read from its file.
#include <gtest/gtest.h>

#include <vector>

#include "images/images.h"
#include "tests/support/file_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fwx_test::file_bytes;

const Bytes &image_area() {
  static const Bytes area = file_bytes(FWX_DOS_IMAGE_AREA);
  return area;
}

Bytes block_bytes(ImageRef block, size_t length) {
  Bytes bytes;
  const ImageBase base = image_base(block);
  for (size_t i = 0; i < length; ++i) bytes.push_back(image_read_byte(base, uint16_t(i)));
  return bytes;
}

TEST(DosImageArea, BlocksHoldTheStreams) {
  EXPECT_TRUE(block_bytes(LoaderImage, LoaderImageLength) == file_bytes(FWX_LOADER_IMG));
  Bytes joined;
  size_t next_free = (LoaderImageLength + 15) / 16;
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
    EXPECT_GE(ImageChunkTable.chunk[i], next_free) << "chunk " << i + 1 << " overlaps the block before";
    next_free = ImageChunkTable.chunk[i] + (ImageChunkTable.length[i] + 15u) / 16;
    Bytes chunk = block_bytes(ImageChunkTable.chunk[i], ImageChunkTable.length[i]);
    joined.insert(joined.end(), chunk.begin(), chunk.end());
  }
  EXPECT_LE(next_free * 16, image_area().size());
  EXPECT_TRUE(joined == file_bytes(FWX_MODEM_CODE_IMG));
}

TEST(DosImageArea, ModemCodeValidates) { EXPECT_EQ(image_crc(), ExpectedImageCrc); }

}  // namespace

// The DOS machine reads the area with far accesses from the block's segment;
// here the area is a file's bytes, and a block's base its paragraph there.
ImageBase image_base(ImageRef block) { return block; }
uint8_t image_read_byte(ImageBase base, uint16_t offset) { return image_area().at(size_t(base) * 16 + offset); }
