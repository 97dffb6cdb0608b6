// The firmware package reader: what a good package gives, and for each kind
// of fault one broken package and the one message it stops the build with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tools/firmware_package/firmware_package.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, std::string>;

// Lays a record out as count, load offset with the high byte first, type, data and checksum. The
// count is a single byte, so data may be at most 255 bytes long. record(0x02, 0, {0x20, 0x00})
// gives 02 00 00 02 20 00 DC.
Bytes record(uint8_t type, uint16_t offset, const Bytes &data) {
  Bytes out = {uint8_t(data.size()), uint8_t(offset >> 8), uint8_t(offset), type};
  for (uint8_t byte : data) out.push_back(byte);
  uint8_t sum = 0;
  for (uint8_t byte : out) sum = uint8_t(sum + byte);
  // The negated sum makes all bytes, checksum included, add up to 0 modulo 256: the bytes 02 00 00
  // 02 20 00 add up to 24 hex, and 24 + DC = 100.
  out.push_back(uint8_t(-sum));
  return out;
}

// The base goes in the data, high byte first, under load offset 0. The record is 7 bytes long,
// which the byte positions in the expected messages count on.
Bytes segment(uint16_t base) { return record(0x02, 0, {uint8_t(base >> 8), uint8_t(base)}); }
// This and kEnd must be defined above kLoader and kModemCode, which copy them: such objects of one
// file are initialised in the order they stand in.
const Bytes kStart = record(0x03, 0, {0x20, 0x00, 0x00, 0x00});
// With no data this is the shortest record there is, 00 00 00 01 FF.
const Bytes kEnd = record(0x01, 0, {});

// The bytes climb by 7 from the seed and wrap at 256, so the bytes within a record differ and a
// lost or moved one shows in a comparison. data(16, 5, 2) holds 02 09 10 17 1E.
Bytes data(uint16_t offset, size_t count, uint8_t seed) {
  Bytes bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(seed + 7 * i));
  return record(0x00, offset, bytes);
}

// An empty `end` gives the bare line, for a test that edits it or hands it to set_loader, which
// adds a line end itself. Byte n of the record stands at characters 1 + 2n and 2 + 2n, after the
// colon.
std::string hex_line(const Bytes &record, const char *end = "\r\n") {
  std::string line = ":";
  char digits[4];
  for (uint8_t byte : record) {
    std::snprintf(digits, sizeof digits, "%02X", byte);
    line += digits;
  }
  return line + end;
}

// The binary form of an image, records back to back. Appending by range keeps the zero bytes that
// nearly every record holds.
std::string raw(const std::vector<Bytes> &records) {
  std::string out;
  for (const Bytes &r : records) out.append(r.begin(), r.end());
  return out;
}

// The same bytes in the type the reader returns, to compare its streams with.
Bytes joined(const std::vector<Bytes> &records) {
  const std::string bytes = raw(records);
  return Bytes(bytes.begin(), bytes.end());
}

std::string hex(const std::vector<Bytes> &records) {
  std::string out;
  for (const Bytes &r : records) out += hex_line(r);
  return out;
}

// `count` full data records from offset 0, a segment record every 4096.
std::vector<Bytes> long_image(size_t count) {
  // The size is 21 bytes a data record, 7 a segment record and 14 for the last two: 3200 records
  // make 67200 + 7 + 14 = 67221 bytes, and 18725 make 393225 + 35 + 14 = 393274.
  std::vector<Bytes> records;
  for (size_t i = 0; i < count; ++i) {
    // 4096 records of 16 bytes use up the load offsets 0000 to FFFF, so the next one needs a new
    // segment. Its base rises by 1000 hex, which in units of 16 bytes is the 65536 bytes just
    // passed.
    if (i % 4096 == 0) records.push_back(segment(uint16_t(0x1000 * (i / 4096))));
    records.push_back(data(uint16_t(16 * (i % 4096)), 16, uint8_t(i)));
  }
  records.push_back(kStart);
  records.push_back(kEnd);
  return records;
}

// set_loader picks one of these records by index, counted from 0; the line named in the message is
// that index plus 1.
const std::vector<Bytes> kLoader = {segment(0x2000), data(0, 16, 1), data(16, 5, 2), kStart, kEnd};
// The records start at bytes 0, 7, 28, 49, 56, 70 and 79, and the stream ends at 84; messages
// count records from 1 and bytes from 0. After the second segment record the load offsets begin at
// 0 again.
const std::vector<Bytes> kModemCode = {segment(0xC000), data(0, 16, 3), data(16, 16, 4), segment(0xD000),
                                       data(0, 9, 5), kStart, kEnd};

const char kManifest[] =
    "# a package for the reader's tests\n"
    "name = Test release 1.0\n"
    "loader = loader.hex\n"
    "modem_code = code.img\n"
    "\n"
    "attention = 01 02 03 04 05 06 07 08 09 0A\n"
    "answers = A1 b2 C3\n"
    "loader_guard = 44 55\n"
    "modem_code_guard = 66 77\n";

// The loader is Intel HEX and the modem code raw records, so one good package takes the reader
// through both forms. The caller gets a map of its own to edit.
Files good_files() {
  return {{"firmware.txt", kManifest}, {"loader.hex", hex(kLoader)}, {"code.img", raw(kModemCode)}};
}

// GoogleTest makes a new fixture object for each test, so each has a scratch folder of its own and
// finds no files of another.
class PackageReader : public ::testing::Test {
 protected:
  // Adds or overwrites the given files and removes none, so a second call can mend a single file.
  // A file erased from the map is missing only if the folder never had it.
  std::string write(const Files &files) {
    for (const auto &[name, content] : files) {
      // Binary mode and the explicit size keep line ends and NUL bytes just as the test gave them.
      std::FILE *file = std::fopen((folder_ + "/" + name).c_str(), "wb");
      std::fwrite(content.data(), 1, content.size(), file);
      std::fclose(file);
    }
    return folder_;
  }
  // The message the package stops with, its folder written as PKG.
  std::string fault(const Files &files) {
    // Only a PackageError counts as a fault; another exception passes through and fails the test.
    try {
      package::read_firmware_package(write(files));
    } catch (const package::PackageError &error) {
      std::string message = error.what();
      // The folder's name changes from run to run and may come twice in a message, as for a
      // manifest that cannot be read. The loop ends because PKG does not contain the path it
      // replaces.
      for (size_t at; (at = message.find(folder_)) != std::string::npos;) message.replace(at, folder_.size(), "PKG");
      return message;
    }
    return "no fault";
  }

  std::string folder_ = fwx_test::scratch_directory();
};

TEST_F(PackageReader, AGoodPackageGivesItsValuesItsStreamsAndAnEvenChunkSplit) {
  Files files = good_files();
  // LF line ends read as CR LF ones do.
  files["loader.hex"] = hex_line(kLoader[0], "\n") + hex_line(kLoader[1]) + hex_line(kLoader[2], "\n") +
                        hex_line(kLoader[3]) + hex_line(kLoader[4], "\n");
  const package::FirmwarePackage p = package::read_firmware_package(write(files));
  EXPECT_EQ(p.name, "Test release 1.0");
  // The stream comes back as whole records, with their offsets, types and checksums; only the HEX
  // notation is gone.
  EXPECT_EQ(p.loader, joined(kLoader));
  EXPECT_EQ(p.modem_code, joined(kModemCode));
  EXPECT_EQ(p.attention, (std::array<uint8_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(p.answers, (std::array<uint8_t, 3>{0xA1, 0xB2, 0xC3}));
  EXPECT_EQ(p.loader_guard, (std::array<uint8_t, 2>{0x44, 0x55}));
  EXPECT_EQ(p.modem_code_guard, (std::array<uint8_t, 2>{0x66, 0x77}));
  // 7 + 21 + 21 + 7 + 14 + 9 + 5 = 84 bytes.
  EXPECT_EQ(p.chunk_lengths, (std::array<size_t, 6>{14, 14, 14, 14, 14, 14}));
}

TEST_F(PackageReader, ChunkLengthsMayBeGivenAndTheNameLeftOut) {
  Files files = good_files();
  // The 24 characters are the whole name line with its line break. The six lengths differ but add
  // up to the 84 bytes of kModemCode: 1 + 2 + 3 + 4 + 5 + 69.
  files["firmware.txt"] = std::string(kManifest).replace(std::string(kManifest).find("name"), 24, "") +
                          "modem_code_chunks = 1 2 3 4 5 69\n";
  const package::FirmwarePackage p = package::read_firmware_package(write(files));
  EXPECT_EQ(p.name, "");
  EXPECT_EQ(p.chunk_lengths, (std::array<size_t, 6>{1, 2, 3, 4, 5, 69}));
}

struct BrokenPackage {
  // Shown when the test fails, to tell which row it was.
  const char *fault;
  // Edits a good package in place, before it is written to the folder.
  std::function<void(Files &)> break_it;
  std::string message;
};

void set_line(Files &files, const std::string &key, const std::string &line) {
  std::string &text = files["firmware.txt"];
  // The line break before the key and the " =" after it keep `loader` from matching
  // `loader_guard`. The key must be present, below the first line; adding 1 steps from the line
  // break to the key.
  const size_t at = text.find("\n" + key + " =") + 1;
  // The line's own break stays, so the lines below keep their numbers.
  text.replace(at, text.find('\n', at) - at, line);
}

// Replaces record `index` of the loader (HEX) or the modem code (raw).
void set_loader(Files &files, size_t index, const std::string &line) {
  // The lines are built afresh from kLoader, so a second call would undo the first. `line` comes
  // without a line end and may be malformed on purpose.
  std::vector<std::string> lines;
  for (const Bytes &r : kLoader) lines.push_back(hex_line(r));
  lines[index] = line + "\r\n";
  files["loader.hex"].clear();
  for (const std::string &l : lines) files["loader.hex"] += l;
}

// Changes its own copy of the records, so kModemCode stays good for the other rows.
std::vector<Bytes> with(std::vector<Bytes> records, size_t index, const Bytes &replacement) {
  records[index] = replacement;
  return records;
}

TEST_F(PackageReader, ANameIsGivenAsATerminalMayShowIt) {
  Files files = good_files();
  // The length 30 is given because the text holds a NUL, where a plain literal would end. The
  // escape byte and the NUL come back spelled out as \x1B and \x00, while the UTF-8 letters pass
  // unchanged.
  set_line(files, "name", std::string("name = Kelvane \x1B[2J\0 3.2 \xC3\xA9t\xC3\xA9", 30));
  EXPECT_EQ(package::read_firmware_package(write(files)).name, "Kelvane \\x1B[2J\\x00 3.2 \xC3\xA9t\xC3\xA9");
}

// Each row breaks the good package in one way, and its place follows from the records above. In
// the HEX checksum row, characters 9 and 10 are the first data byte: turning 01 into FF lowers the
// sum by 2, so the fitting checksum rises from 98 to 9A. In the short line, count 0A is followed
// by offset 0010, type 00, the bytes 02 09 00 and a checksum, which leaves 3 data bytes where 10
// were announced.
const std::vector<BrokenPackage> kBroken = {
    {"no manifest", [](Files &f) { f.erase("firmware.txt"); },
     "PKG/firmware.txt: cannot read PKG/firmware.txt: No such file or directory"},
    {"a key missing", [](Files &f) { set_line(f, "answers", "# answers = A1 B2 C3"); },
     "PKG/firmware.txt: no answers given"},
    {"an image file missing", [](Files &f) { f.erase("code.img"); },
     "PKG/firmware.txt:4: cannot read PKG/code.img: No such file or directory"},
    {"a line that is no setting", [](Files &f) { set_line(f, "loader_guard", "loader_guard 44 55"); },
     "PKG/firmware.txt:8: expected \"key = value\""},
    {"an unknown key", [](Files &f) { set_line(f, "loader_guard", "loader_gaurd = 44 55"); },
     "PKG/firmware.txt:8: unknown key \"loader_gaurd\""},
    {"a key twice", [](Files &f) { f["firmware.txt"] += "loader = other.hex\n"; },
     "PKG/firmware.txt:10: loader given twice (first on line 3)"},
    {"attention one byte short", [](Files &f) { set_line(f, "attention", "attention = 01 02 03 04 05 06 07 08 09"); },
     "PKG/firmware.txt:6: attention: 10 bytes in hex expected (two digits each, apart), got 9"},
    {"an answer twice", [](Files &f) { set_line(f, "answers", "answers = A1 B2 a1"); },
     "PKG/firmware.txt:7: answers: 3 distinct bytes in hex expected (two digits each, apart), A1 comes twice"},
    {"a guard not in hex", [](Files &f) { set_line(f, "modem_code_guard", "modem_code_guard = 66 7G"); },
     "PKG/firmware.txt:9: modem_code_guard: 2 bytes in hex expected (two digits each, apart), got \"7G\""},
    {"a guard written as one word", [](Files &f) { set_line(f, "loader_guard", "loader_guard = 4455"); },
     "PKG/firmware.txt:8: loader_guard: 2 bytes in hex expected (two digits each, apart), got \"4455\""},
    {"chunks that do not add up",
     [](Files &f) { f["firmware.txt"] += "modem_code_chunks = 14 14 14 14 14 13\n"; },
     "PKG/firmware.txt:10: modem_code_chunks: six lengths of 1 to 65535 bytes that add up to the modem code's "
     "84 expected"},
    {"a HEX line without its colon", [](Files &f) { set_loader(f, 1, hex_line(kLoader[1], "").substr(1)); },
     "PKG/loader.hex:2: a HEX record line must open with ':'"},
    {"a HEX line with odd digits", [](Files &f) { set_loader(f, 2, hex_line(kLoader[2], "") + "0"); },
     "PKG/loader.hex:3: odd number of hex digits"},
    {"a HEX line with a wrong checksum", [](Files &f) { set_loader(f, 1, hex_line(kLoader[1], "").replace(9, 2, "FF")); },
     "PKG/loader.hex:2: checksum 98 is wrong, 9A makes the record sum to 0"},
    {"a HEX line shorter than its count", [](Files &f) { set_loader(f, 2, ":0A00100002090000"); },
     "PKG/loader.hex:3: byte count 10 but 3 data bytes on the line"},
    {"a data record of 32 bytes", [](Files &f) { set_loader(f, 1, hex_line(data(0, 32, 1), "")); },
     "PKG/loader.hex:2: a data record holds 1 to 16 bytes, not 32 (the modem takes 16 at most: write the image 16 "
     "data bytes a record)"},
    {"a byte order mark before the first record", [](Files &f) { f["loader.hex"] = "\xEF\xBB\xBF" + hex(kLoader); },
     "PKG/loader.hex:1: a byte order mark (EF BB BF) before the first record; Intel HEX opens with ':'"},
    {"a blank line before the first record", [](Files &f) { f["loader.hex"] = " \r\n" + hex(kLoader); },
     "PKG/loader.hex:1: a blank before the first record; Intel HEX opens with ':'"},
    {"an image that is neither HEX nor a record stream",
     [](Files &f) { f["code.img"] = std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10); },
     "PKG/code.img: neither Intel HEX nor a raw record stream: it opens with 7F 45 4C 46, where ':' (HEX) or an "
     "extended segment address record (02 00 00 02 ...) was expected"},
    {"a NUL in a HEX line", [](Files &f) { set_loader(f, 1, hex_line(kLoader[1], "").replace(5, 1, 1, '\0')); },
     "PKG/loader.hex:2: \"\\x00\" is not a hex digit"},
    {"a NUL and an escape sequence in a key",
     [](Files &f) { set_line(f, "loader_guard", std::string("loader\0\x1B[2J_guard = 44 55", 25)); },
     "PKG/firmware.txt:8: unknown key \"loader\\x00\\x1B[2J_guard\""},
    {"a record type beyond 03", [](Files &f) { set_loader(f, 3, hex_line(record(0x04, 0, {0, 0}), "")); },
     "PKG/loader.hex:4: record type 04, only 00 to 03 are used"},
    {"a raw record with a wrong checksum",
     [](Files &f) {
       Bytes bad = kModemCode[2];
       // Flipping the lowest bit turns the right checksum 58 into 59 and leaves the length alone,
       // so the fault lies in record 3, at byte 7 + 21 = 28.
       bad.back() ^= 1;
       f["code.img"] = raw(with(kModemCode, 2, bad));
     },
     "PKG/code.img: record 3 at byte 28: checksum 59 is wrong, 58 makes the record sum to 0"},
    {"a raw stream cut short", [](Files &f) { f["code.img"].pop_back(); },
     "PKG/code.img: record 7 at byte 79: cut short: 5 bytes announced, 4 left"},
    {"no segment record first", [](Files &f) { f["code.img"] = raw(with(kModemCode, 0, data(0, 16, 9))); },
     "PKG/code.img: record 1 at byte 0: the stream must open with an extended segment address record"},
    {"data at a gap", [](Files &f) { f["code.img"] = raw(with(kModemCode, 2, data(32, 16, 4))); },
     "PKG/code.img: record 3 at byte 28: data at load offset 0020, 0010 expected (consecutive from 0 after each "
     "segment record)"},
    {"data past offset FFFF",
     [](Files &f) {
       // 4369 records of 15 bytes fill the offsets 0000 to FFFE. The next record is due at FFFF,
       // so it keeps the rule of consecutive offsets and only its second byte runs over. It is
       // record 1 + 4369 + 1 = 4371, at byte 7 + 4369 * 20 = 87387.
       std::vector<Bytes> records = {segment(0)};
       for (uint16_t i = 0; i < 4369; ++i) records.push_back(data(uint16_t(15 * i), 15, uint8_t(i)));
       records.insert(records.end(), {data(0xFFFF, 2, 0), kStart, kEnd});
       f["code.img"] = raw(records);
     },
     "PKG/code.img: record 4371 at byte 87387: data runs past load offset FFFF"},
    {"a start record with a load offset",
     [](Files &f) { f["code.img"] = raw(with(kModemCode, 5, record(0x03, 1, {0x20, 0, 0, 0}))); },
     "PKG/code.img: record 6 at byte 70: a start segment address record must have load offset 0000"},
    {"no start record", [](Files &f) { f["code.img"] = raw({segment(0xC000), data(0, 16, 3), kEnd}); },
     "PKG/code.img: record 3 at byte 28: end-of-file record without a start segment address record before it"},
    {"data after the start record",
     [](Files &f) { f["code.img"] = raw({segment(0xC000), kStart, data(0, 16, 3), kEnd}); },
     "PKG/code.img: record 3 at byte 16: only the end-of-file record may follow the start segment address record"},
    {"a record after the end", [](Files &f) { f["code.img"] += raw({kEnd}); },
     "PKG/code.img: record 8 at byte 84: nothing may follow the end-of-file record"},
    {"no end-of-file record", [](Files &f) { f["code.img"] = raw({segment(0xC000), data(0, 16, 3), kStart}); },
     "PKG/code.img: the stream does not end with an end-of-file record"},
    {"a loader over 65535 bytes", [](Files &f) { f["loader.hex"] = hex(long_image(3200)); },
     "PKG/loader.hex: the loader is 67221 bytes, more than the 65535 that fit"},
    {"a modem code over 393210 bytes", [](Files &f) { f["code.img"] = raw(long_image(18725)); },
     "PKG/code.img: the modem code is 393274 bytes; it must be 6 to 393210 (six chunks of 1 to 65535)"},
};

// WithParamInterface adds the table row to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class BrokenPackages : public PackageReader, public ::testing::WithParamInterface<BrokenPackage> {};

TEST_P(BrokenPackages, StopWithOneMessageNamingFilePlaceAndFault) {
  Files files = good_files();
  GetParam().break_it(files);
  // The whole message is compared, so a change to the reader's wording needs the same change in
  // the table.
  EXPECT_EQ(fault(files), GetParam().message) << GetParam().fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenPackages, ::testing::ValuesIn(kBroken));

}  // namespace

namespace {

// A package file that is no regular file, or longer than any can be, is
// refused before anything is read from it: none of these may hang or fill
// the memory.
struct OddFile {
  const char *what;
  const char *file;
  // Called with a path where nothing stands, since the test removes the good file first.
  std::function<void(const std::string &path)> make;
  std::string message;
};

void sparse_file(const std::string &path, uintmax_t size) {
  // resize_file needs an existing file; it then sets the length without writing data, so 2 GiB
  // takes hardly any room where the file system supports holes.
  std::fclose(std::fopen(path.c_str(), "wb"));
  std::filesystem::resize_file(path, size);
}

// An odd image is reported with the manifest line that names it, 3 or 4, an odd manifest without a
// line. The factor 2.6 comes from the shortest record, 13 characters for 5 bytes: 65535 * 2.6 =
// 170391, and the last row is one byte past that.
const std::vector<OddFile> kOddFiles = {
    {"a directory for the manifest", "firmware.txt", [](const std::string &p) { std::filesystem::create_directory(p); },
     "PKG/firmware.txt: cannot read PKG/firmware.txt: a directory, not a regular file"},
    {"a directory for an image", "code.img", [](const std::string &p) { std::filesystem::create_directory(p); },
     "PKG/firmware.txt:4: cannot read PKG/code.img: a directory, not a regular file"},
    {"a FIFO nobody writes", "loader.hex", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
     "PKG/firmware.txt:3: cannot read PKG/loader.hex: a FIFO, not a regular file"},
    {"a device without end", "code.img", [](const std::string &p) { std::filesystem::create_symlink("/dev/zero", p); },
     "PKG/firmware.txt:4: cannot read PKG/code.img: a character device, not a regular file"},
    // A record of k bytes is 2k + 3 characters of HEX at most: 2.6 times
    // the 393210 bytes of the longest modem code, and of a 65535-byte loader.
    {"a sparse image of 2 GiB", "code.img", [](const std::string &p) { sparse_file(p, 1ull << 31); },
     "PKG/firmware.txt:4: cannot read PKG/code.img: 2147483648 bytes, more than a modem code image can be "
     "(1022346 bytes)"},
    {"a loader one byte longer than any", "loader.hex",
     [](const std::string &p) { sparse_file(p, 170392); },
     "PKG/firmware.txt:3: cannot read PKG/loader.hex: 170392 bytes, more than a loader image can be (170391 bytes)"},
};

class OddFiles : public PackageReader, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddFiles, AreRefusedAtOnceNamingTheFile) {
  const std::string folder = write(good_files());
  const std::string path = folder + "/" + GetParam().file;
  // mkfifo, create_directory and create_symlink fail where a regular file already stands.
  std::filesystem::remove(path);
  GetParam().make(path);
  std::string message = "no fault";
  // This does not go through fault(), which would write files into the folder again before reading
  // it.
  try {
    package::read_firmware_package(folder);
  } catch (const package::PackageError &error) {
    message = error.what();
  }
  for (size_t at; (at = message.find(folder)) != std::string::npos;) message.replace(at, folder.size(), "PKG");
  EXPECT_EQ(message, GetParam().message) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFiles, ::testing::ValuesIn(kOddFiles));

// The build's step: a broken package stops it with one line and leaves
// nothing behind; once mended, the next run writes everything.
TEST_F(PackageReader, TheBuildStepWritesNothingFromABrokenPackageAndAllOnceItIsMended) {
  Files files = good_files();
  files["code.img"] = raw({segment(0xC000), data(0, 16, 3), kEnd});
  const std::string package = write(files);
  // `generated` does not exist yet, so its absence after the failed run shows that the tool
  // created nothing there.
  const std::string out = fwx_test::scratch_directory() + "/generated";
  const std::vector<std::string> arguments = {"--package", package, "--out", out};

  const fwx_test::ProgramRun broken = fwx_test::run_program(FWX_PACKAGE_TOOL, arguments);
  // The message holds the real folder, as the tool's output does not pass through fault().
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_EQ(broken.errors, "firmware package: " + package +
                               "/code.img: record 3 at byte 28: end-of-file record without a start segment "
                               "address record before it\n");
  EXPECT_FALSE(std::filesystem::exists(out));

  // Only the broken image is written again; the manifest and the loader are still there from the
  // first call.
  write({{"code.img", raw(kModemCode)}});
  const fwx_test::ProgramRun mended = fwx_test::run_program(FWX_PACKAGE_TOOL, arguments);
  EXPECT_EQ(mended.exit_code, 0) << mended.errors;
  EXPECT_EQ(fwx_test::file_bytes(out + "/modemcode.img"), joined(kModemCode));
  // The loader was given as HEX and is written out as binary records, like the modem code.
  EXPECT_EQ(fwx_test::file_bytes(out + "/loader.img"), joined(kLoader));
  const std::string values = fwx_test::file_text(out + "/firmware/modem_values.h");
  EXPECT_NE(values.find("AnswerSet[3] = {0xA1, 0xB2, 0xC3};"), std::string::npos) << values;
  EXPECT_NE(fwx_test::file_text(out + "/host/image_data.cpp").find("FirmwarePackageName[] = \"Test release 1.0\""),
            std::string::npos);
  // These are checked for being there, not for what they hold.
  for (const char *file : {"firmware/expected_image_crc.h", "dos/image_data.cpp", "dos/image_area.bin"}) {
    EXPECT_TRUE(std::filesystem::exists(out + "/" + file)) << file;
  }
}

// A directory where an image should be stops the build step with one line
// that names it.
TEST_F(PackageReader, TheBuildStepNamesAnImageThatIsADirectory) {
  Files files = good_files();
  // Left out of the first write so that the directory can take its name.
  files.erase("code.img");
  const std::string package = write(files);
  std::filesystem::create_directory(package + "/code.img");
  const fwx_test::ProgramRun run =
      fwx_test::run_program(FWX_PACKAGE_TOOL, {"--package", package, "--out", fwx_test::scratch_directory()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "firmware package: " + package + "/firmware.txt:4: cannot read " + package +
                            "/code.img: a directory, not a regular file\n");
}

}  // namespace
