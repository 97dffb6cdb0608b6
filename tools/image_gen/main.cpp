// Builds the loader and modem-code record streams from a fixed seed, checks
// every property the downloader and the modem rely on, and writes them out.
//
//   fwx_image_gen --out DIR [--format host|dos]
//
// Both formats write DIR/loader.img and DIR/modemcode.img, the raw streams.
// host: DIR/image_data.cpp, constant arrays and the chunk table.
// dos:  DIR/image_area.bin and DIR/image_data.cpp, paragraph references.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "crc_balance.h"
#include "image_checks.h"
#include "images/images.h"
#include "memory_map.h"
#include "output_files.h"

namespace {

constexpr uint64_t kSeed = 0x4B4C56'0318'1997ull;
constexpr size_t kLongestRun = 4;

const std::vector<size_t> kChunkLengths = {59950, 60005, 60005, 60005, 60005, 25037};

constexpr ImageShape kLoaderShape = {"loader", 6187, 299, 292, 1, 8, 8, 4};
constexpr ImageShape kModemCodeShape = {"modem code", 325007, 15493, 15462, 12, 1, 14, 17};

ImageModel balanced_modem_code() {
  // A handful of builds is enough: about two in three header words can reach
  // any given CRC.
  for (unsigned build = 0; build < 256; ++build) {
    ImageModel model = modem_code_model(kSeed, uint8_t(build));
    if (balance_crc(model, kBalanceSegment, kBalanceOffset, ExpectedImageCrc)) return model;
  }
  throw std::runtime_error("no build of the modem code reaches the expected CRC");
}

int usage() {
  std::fprintf(stderr, "usage: fwx_image_gen --out DIR [--format host|dos]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::filesystem::path out;
  std::string format = "host";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    } else if (std::strcmp(argv[i], "--format") == 0) {
      format = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (out.empty() || argc % 2 == 0 || (format != "host" && format != "dos")) return usage();

  try {
    ImageModel loader = loader_model(kSeed);
    Stream loader_stream = serialize(loader);
    check_shape(loader_stream, kLoaderShape);
    check_runs(loader, loader_stream, kLongestRun);

    ImageModel modem_code = balanced_modem_code();
    Stream modem_stream = serialize(modem_code);
    check_shape(modem_stream, kModemCodeShape);
    check_chunks(modem_stream, kChunkLengths);
    check_runs(modem_code, modem_stream, kLongestRun);
    if (stream_crc(modem_stream.bytes) != ExpectedImageCrc) throw std::runtime_error("modem code CRC");

    std::filesystem::create_directories(out);
    write_binary(out / "loader.img", loader_stream.bytes);
    write_binary(out / "modemcode.img", modem_stream.bytes);
    if (format == "host") {
      write_host_source(out / "image_data.cpp", loader_stream.bytes, modem_stream.bytes, kChunkLengths);
    } else {
      write_dos_files(out / "image_area.bin", out / "image_data.cpp", loader_stream.bytes, modem_stream.bytes,
                      kChunkLengths);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "fwx_image_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
