// The carried record streams, decoded from the data the program links; and
// the stand-in package as fwx_image_gen makes it, whichever package this
// build took: a stand-in build carries exactly that.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/images/carried_images.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tools/firmware_package/firmware_package.h"

namespace {

using fwx_test::file_bytes;

struct Record {
  size_t position;
  uint8_t count;
  uint16_t offset;
  uint8_t type;
  size_t size() const { return count + 5u; }
};

// Splits a stream into records; a record that runs past the end fails the test.
std::vector<Record> decode(const Bytes &stream) {
  std::vector<Record> records;
  for (size_t p = 0; p < stream.size();) {
    Record r{p, stream[p], 0, 0};
    if (p + 4 > stream.size() || p + r.size() > stream.size()) {
      ADD_FAILURE() << "record at " << p << " runs past the end of the stream";
      break;
    }
    r.offset = uint16_t(stream[p + 1] << 8 | stream[p + 2]);
    r.type = stream[p + 3];
    records.push_back(r);
    p += r.size();
  }
  return records;
}

uint16_t word_at(const Bytes &stream, size_t position) {
  return uint16_t(stream[position] << 8 | stream[position + 1]);
}

// Every property the modem relies on.
void check_layout(const Bytes &stream) {
  std::vector<Record> records = decode(stream);
  ASSERT_FALSE(records.empty());

  std::map<uint8_t, size_t> by_type;
  size_t full = 0, short_data = 0;
  uint32_t next_offset = 0;
  uint32_t segment_base = 0;
  std::vector<std::pair<uint32_t, uint32_t>> loaded;  // linear [first, end)
  for (size_t i = 0; i < records.size(); ++i) {
    const Record &r = records[i];
    SCOPED_TRACE("record " + std::to_string(i));
    uint8_t sum = 0;
    for (size_t p = r.position; p < r.position + r.size(); ++p) sum = uint8_t(sum + stream[p]);
    EXPECT_EQ(sum, 0) << "checksum";
    ++by_type[r.type];
    if (r.type != 0x00) {
      EXPECT_EQ(r.offset, 0) << "address records have no load offset";
    }
    switch (r.type) {
      case 0x00:
        EXPECT_GE(by_type[0x02], 1u) << "data before any segment";
        EXPECT_EQ(r.offset, next_offset) << "load offsets run on from 0";
        EXPECT_LE(r.offset + r.count, 0x10000) << "past load offset 0xFFFF";
        next_offset = r.offset + r.count;
        loaded.push_back({segment_base + r.offset, segment_base + r.offset + r.count});
        if (r.count == 16) {
          ++full;
        } else {
          EXPECT_GE(r.count, 1);
          EXPECT_LE(r.count, 15);
          ++short_data;
        }
        break;
      case 0x02:
        EXPECT_EQ(r.count, 2);
        segment_base = uint32_t(word_at(stream, r.position + 4)) * 16;
        next_offset = 0;
        break;
      case 0x03:
        EXPECT_EQ(r.count, 4);
        EXPECT_EQ(i, records.size() - 2) << "start record just before the end";
        break;
      case 0x01:
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(i, records.size() - 1) << "end of file last";
        break;
      default:
        ADD_FAILURE() << "record type " << int(r.type);
    }
  }
  EXPECT_EQ(records.front().type, 0x02) << "opens with a segment record";
  EXPECT_EQ(records.back().position + records.back().size(), stream.size()) << "nothing after end of file";
  EXPECT_EQ(by_type[0x03], 1u);
  EXPECT_EQ(by_type[0x01], 1u);

  // The modem starts on a byte the image loads.
  const Record &start = records[records.size() - 2];
  uint32_t entry = uint32_t(word_at(stream, start.position + 4)) * 16 + word_at(stream, start.position + 6);
  bool inside = false;
  for (auto [first, end] : loaded) inside = inside || (entry >= first && entry < end);
  EXPECT_TRUE(inside) << std::hex << "start address 0x" << entry;
}

TEST(ImageStreams, HaveTheirRecordLayout) {
  {
    SCOPED_TRACE("loader");
    check_layout(loader_bytes());
  }
  SCOPED_TRACE("modem code");
  check_layout(modem_code_bytes());
}


TEST(ImageStreams, ChunksAreEachWithinSixteenBitsAndTogetherTheModemCode) {
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) EXPECT_GE(ImageChunkTable.length[i], 1u) << "chunk " << i + 1;
  EXPECT_EQ(chunk_starts().back(), file_bytes(FWX_MODEM_CODE_IMG).size());
}

// The stand-in as fwx_image_gen makes it: the record counts of the images
// it stands in for, and chunk boundaries that fall inside records.
class StandInPackage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = fwx_test::scratch_directory();
    const fwx_test::ProgramRun made = fwx_test::run_program(FWX_IMAGE_GEN, {"--out", folder});
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    package_ = new package::FirmwarePackage(package::read_firmware_package(folder));
  }
  static package::FirmwarePackage *package_;
};
package::FirmwarePackage *StandInPackage::package_;

TEST_F(StandInPackage, HasTheRecordLayout) {
  {
    SCOPED_TRACE("loader");
    check_layout(package_->loader);
  }
  SCOPED_TRACE("modem code");
  check_layout(package_->modem_code);
}

// The generator checks the stand-in's exact counts, CRC and chunks itself;
// a build that took the stand-in carries what it makes, byte for byte.
TEST_F(StandInPackage, IsWhatAStandInBuildCarries) {
  if (!FWX_BUILT_FOR_STAND_IN) GTEST_SKIP() << "this build took another package";
  EXPECT_TRUE(package_->loader == loader_bytes());
  EXPECT_TRUE(package_->modem_code == modem_code_bytes());
  EXPECT_EQ(package::stream_crc(package_->modem_code), ExpectedImageCrc);
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i)
    EXPECT_EQ(package_->chunk_lengths[i], ImageChunkTable.length[i]) << "chunk " << i + 1;
}

TEST_F(StandInPackage, ChunkBoundariesFallInsideRecordsAllButOne) {
  const Bytes &stream = package_->modem_code;
  std::vector<Record> records = decode(stream);
  std::vector<size_t> starts = {0};
  for (size_t length : package_->chunk_lengths) starts.push_back(starts.back() + length);

  int at_record_start = 0;
  for (int boundary = 1; boundary < IMAGE_CHUNK_COUNT; ++boundary) {
    size_t b = starts[boundary];
    auto holding = std::find_if(records.begin(), records.end(),
                                [b](const Record &r) { return b >= r.position && b < r.position + r.size(); });
    ASSERT_NE(holding, records.end());
    if (boundary == 1) {
      EXPECT_EQ(holding->size(), 21u);
      EXPECT_EQ(b - holding->position, 9u) << "first chunk ends 9 bytes into its record";
    }
    if (holding->position == b) ++at_record_start;
  }
  EXPECT_EQ(at_record_start, 1);
}

// The record files beside the build are the very bytes the program carries.
TEST(ImageStreams, RecordFilesMatchTheCarriedData) {
  EXPECT_TRUE(file_bytes(FWX_LOADER_IMG) == loader_bytes());
  EXPECT_TRUE(file_bytes(FWX_MODEM_CODE_IMG) == modem_code_bytes());
}

}  // namespace
