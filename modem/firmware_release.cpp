/*
 * Holds a release's handshake values and both image streams, and derives from the streams what a
 * modem is compared with: a CRC over each raw stream and the memory its records fill.
 */
#include "modem/firmware_release.h"

#include <algorithm>

#include "modem/carried_images.h"
#include "modem/record_parser.h"
#include "protocol/modem_constants.h"

namespace modem {

namespace {

uint16_t crc_of(const std::vector<uint8_t> &stream) {
  uint16_t crc = kCrcStart;
  for (uint8_t byte : stream) crc = crc16_step(crc, byte);
  return crc;
}

template <size_t N>
std::array<uint8_t, N> array_of(const uint8_t (&bytes)[N]) {
  std::array<uint8_t, N> out;
  std::copy(bytes, bytes + N, out.begin());
  return out;
}

}  // namespace

// The CRCs read the members, since the parameters have been moved from by then, so loader_ and
// modem_code_ must stay declared before them.
FirmwareRelease::FirmwareRelease(const FirmwareValues &values, std::vector<uint8_t> loader, std::vector<uint8_t> modem_code)
    : values_(values),
      loader_(std::move(loader)),
      modem_code_(std::move(modem_code)),
      loader_crc_(crc_of(loader_)),
      modem_code_crc_(crc_of(modem_code_)) {
  RecordParser code_parser;
  for (uint8_t byte : modem_code_) code_parser.feed(byte, flash_);
  RecordParser loader_parser;
  for (uint8_t byte : loader_) loader_parser.feed(byte, ram_);
}

std::shared_ptr<const FirmwareRelease> built_firmware() {
  // Built on the first call; later calls share the same object, so both images are parsed once.
  static const std::shared_ptr<const FirmwareRelease> built = std::make_shared<const FirmwareRelease>(
      FirmwareValues{array_of(AttentionSequence), array_of(AnswerSet), array_of(LoaderGuard), array_of(ModemCodeGuard)},
      carried_stream(Phase::Loader), carried_stream(Phase::Code));
  return built;
}

Scenario healthy_scenario(const FirmwareRelease &release) {
  Scenario scenario;
  scenario.loader.answer = scenario.code.answer = release.values().answers[0];
  return scenario;
}

}  // namespace modem
