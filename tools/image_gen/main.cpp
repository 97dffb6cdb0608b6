// Writes a firmware package made from a fixed seed, after checking every
// property the downloader and the modem rely on.
//
//   fwx_image_gen --out DIR [--second]
//
// Without --second: the stand-in, the package every build takes unless it is
// given another. Raw record streams in the layout of memory_map.h, the modem
// code's CRC 0xEED1 by construction, and chunk boundaries chosen so that
// most fall inside a record.
// With --second: a package unlike the stand-in in every value and size (a
// loader of about 5 KB, modem code of about 200 KB) as Intel HEX, for the
// tests that build a tree with it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "crc_balance.h"
#include "image_checks.h"
#include "memory_map.h"
#include "package_files.h"

namespace {

constexpr size_t kLongestRun = 4;

constexpr uint64_t kStandInSeed = 0x4B4C56'0318'1997ull;
constexpr uint16_t kStandInCrc = 0xEED1;
const std::vector<size_t> kStandInChunks = {59950, 60005, 60005, 60005, 60005, 25037};
constexpr ImageShape kLoaderShape = {"loader", 6187, 299, 292, 1, 8, 8, 4};
constexpr ImageShape kModemCodeShape = {"modem code", 325007, 15493, 15462, 12, 1, 14, 17};

const char kStandInManifest[] =
    "# The stand-in firmware made by fwx_image_gen: only the simulated modem answers it.\n"
    "loader = loader.img\n"
    "modem_code = modemcode.img\n"
    "attention = 1B 4B 4C 56 44 4C 2B 2B 2B 0D\n"
    "answers = 06 4B A5\n"
    "loader_guard = 5A C3\n"
    "modem_code_guard = C3 3C\n"
    "modem_code_chunks = 59950 60005 60005 60005 60005 25037\n";

constexpr uint64_t kSecondSeed = 0x52454845'41525345ull;
constexpr Scale kSecondLoaderScale = {4, 5};
constexpr Scale kSecondModemCodeScale = {8, 13};

const char kSecondManifest[] =
    "# A second package for the tests, unlike the stand-in in every value and size.\n"
    "name = Kelvane rehearsal 2.0 (test package)\n"
    "modem_code = modemcode.hex\n"
    "loader = loader.hex\n"
    "attention = 1A 52 48 53 4C 2D 2D 2D 0A 0D\n"
    "answers = 15 6A D2\n"
    "loader_guard = 9C 47\n"
    "modem_code_guard = 2E B8\n";

ImageModel balanced_modem_code() {
  // A handful of builds is enough: about two in three header words can reach
  // any given CRC.
  for (unsigned build = 0; build < 256; ++build) {
    ImageModel model = modem_code_model(kStandInSeed, uint8_t(build));
    if (balance_crc(model, kBalanceSegment, kBalanceOffset, kStandInCrc)) return model;
  }
  throw std::runtime_error("no build of the modem code reaches the expected CRC");
}

void write_stand_in(const std::filesystem::path &out) {
  ImageModel loader = loader_model(kStandInSeed);
  Stream loader_stream = serialize(loader);
  check_shape(loader_stream, kLoaderShape);
  check_runs(loader, loader_stream, kLongestRun);

  ImageModel modem_code = balanced_modem_code();
  Stream modem_stream = serialize(modem_code);
  check_shape(modem_stream, kModemCodeShape);
  check_chunks(modem_stream, kStandInChunks);
  check_runs(modem_code, modem_stream, kLongestRun);
  if (stream_crc(modem_stream.bytes) != kStandInCrc) throw std::runtime_error("modem code CRC");

  write_binary(out / "loader.img", loader_stream.bytes);
  write_binary(out / "modemcode.img", modem_stream.bytes);
  write_text(out / "firmware.txt", kStandInManifest);
}

void write_second(const std::filesystem::path &out) {
  ImageModel loader = loader_model(kSecondSeed, kSecondLoaderScale);
  Stream loader_stream = serialize(loader);
  check_runs(loader, loader_stream, kLongestRun);
  ImageModel modem_code = modem_code_model(kSecondSeed, 1, kSecondModemCodeScale);
  Stream modem_stream = serialize(modem_code);
  check_runs(modem_code, modem_stream, kLongestRun);

  write_text(out / "loader.hex", intel_hex(loader_stream));
  write_text(out / "modemcode.hex", intel_hex(modem_stream));
  write_text(out / "firmware.txt", kSecondManifest);
}

int usage() {
  std::fprintf(stderr, "usage: fwx_image_gen --out DIR [--second]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::filesystem::path out;
  bool second = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "--second") == 0) {
      second = true;
    } else {
      return usage();
    }
  }
  if (out.empty()) return usage();

  try {
    std::filesystem::create_directories(out);
    if (second) {
      write_second(out);
    } else {
      write_stand_in(out);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "fwx_image_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
