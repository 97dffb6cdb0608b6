// FWX.EXE as DOS loads it: the image area, where the core's own CRC walk
// (built here as for DOS) must find every byte of both images inside the
// block it names, then one segment for code, data, BSS and stack, of which
// the file holds only the code and data. DOSBox does not enforce the 64 KB
// limit of a segment; a real 386 does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "images/images.h"
#include "tests/support/file_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fwx_test::file_bytes;

uint16_t word_at(const Bytes &bytes, size_t offset) { return uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8); }

struct LoadedProgram {
  Bytes file = file_bytes(FWX_DOS_EXE);
  size_t load_module = size_t(word_at(file, 8)) * 16;
  size_t image_area = load_module;
  size_t segment = load_module + size_t(word_at(file, 22)) * 16;
  uint16_t entry = word_at(file, segment);
  uint16_t data_end = word_at(file, segment + 2);
  uint16_t segment_end = word_at(file, segment + 4);
};

const LoadedProgram &program() {
  static const LoadedProgram loaded;
  return loaded;
}

struct BlockExtent {
  ImageRef paragraph;
  uint16_t length;
};

std::vector<BlockExtent> blocks() {
  std::vector<BlockExtent> result{{LoaderImage, LoaderImageLength}};
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) result.push_back({ImageChunkTable.chunk[i], ImageChunkTable.length[i]});
  return result;
}

int far_accesses_outside_their_block = 0;

}  // namespace

// The DOS machine's image reads, over FWX.EXE's own image area: a block's
// base is its paragraph there.
ImageBase image_base(ImageRef block) { return block; }
uint8_t image_read_byte(ImageBase base, uint16_t offset) {
  bool inside = false;
  for (const BlockExtent &extent : blocks()) inside |= extent.paragraph == base && offset < extent.length;
  if (!inside) ++far_accesses_outside_their_block;
  const size_t at = program().image_area + size_t(base) * 16 + offset;
  return at < program().file.size() ? program().file[at] : 0;
}

namespace {

TEST(FwxExeLayout, HeaderPutsTheImagesBeforeOneSegment) {
  const LoadedProgram &p = program();
  ASSERT_GT(p.segment, p.image_area);
  ASSERT_GT(p.file.size(), p.segment + 6);
  EXPECT_EQ(p.file[0], 'M');
  EXPECT_EQ(p.file[1], 'Z');
  EXPECT_EQ(word_at(p.file, 4), (p.file.size() + 511) / 512);
  EXPECT_EQ(word_at(p.file, 2), p.file.size() % 512);
  EXPECT_EQ(word_at(p.file, 6), 0) << "no relocations";
  EXPECT_NE(word_at(p.file, 12), 0) << "a maximum allocation of 0 loads the program high";
  EXPECT_EQ(word_at(p.file, 14), word_at(p.file, 22)) << "CS = SS = the program's segment";
  EXPECT_EQ(word_at(p.file, 20), p.entry);
  EXPECT_EQ(word_at(p.file, 16), p.segment_end) << "the stack tops the segment";
  EXPECT_LE(p.segment_end, 0xFFF0) << "the code addresses the stack through ESP";
  EXPECT_EQ(p.segment_end % 16, 0);
  EXPECT_LE(p.data_end, p.segment_end);
  EXPECT_EQ(p.file.size(), p.segment + p.data_end) << "the file ends with the code and data";
  // DOS counts the load module in whole paragraphs, then adds the minimum.
  const size_t allocated = (p.file.size() - p.load_module + 15) / 16 * 16 + size_t(word_at(p.file, 10)) * 16;
  EXPECT_EQ(allocated, p.segment - p.load_module + p.segment_end) << "DOS provides the BSS and the stack";
  // With the PSP, in what a plain DOS leaves free of the 640 KB.
  EXPECT_LT(allocated + 256, 560u * 1024);
}

TEST(FwxExeLayout, EveryBlockLiesInItsOwnSegmentWithoutOverlap) {
  const std::vector<BlockExtent> extents = blocks();
  const size_t area_size = program().segment - program().image_area;
  size_t next_free = 0;
  for (const BlockExtent &extent : extents) {
    const size_t start = size_t(extent.paragraph) * 16;
    EXPECT_GE(start, next_free) << "paragraph " << extent.paragraph;
    EXPECT_GT(extent.length, 0);
    EXPECT_LE(start + extent.length, area_size);
    next_free = start + extent.length;
  }
}

TEST(FwxExeLayout, CrcWalkReadsBothImagesExactlyFromTheirBlocks) {
  far_accesses_outside_their_block = 0;
  EXPECT_EQ(image_crc(), ExpectedImageCrc);
  EXPECT_EQ(far_accesses_outside_their_block, 0);

  Bytes modem_code, loader;
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
    for (uint16_t offset = 0; offset < ImageChunkTable.length[i]; ++offset) {
      modem_code.push_back(image_read_byte(image_base(ImageChunkTable.chunk[i]), offset));
    }
  }
  for (uint16_t offset = 0; offset < LoaderImageLength; ++offset)
    loader.push_back(image_read_byte(image_base(LoaderImage), offset));
  EXPECT_EQ(modem_code, file_bytes(FWX_MODEM_CODE_IMG));
  EXPECT_EQ(loader, file_bytes(FWX_LOADER_IMG));
  EXPECT_EQ(far_accesses_outside_their_block, 0);
}

}  // namespace
