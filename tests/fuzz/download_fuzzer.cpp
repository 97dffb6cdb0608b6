// The whole download against the simulated modem behind a line the input
// perturbs. The first byte chooses the bit rate; then each 5 bytes are one
// fault: kind and direction, a 24-bit position (folded onto the bytes a clean
// download sends that way) and a value. The run must end, and report success
// only when the modem's flash holds the carried code and the modem itself
// gave its verdict after the PC's last byte.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/status.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/faulty_line.h"

namespace {

using fwx_test::FaultKind;
using fwx_test::LineFault;
using fwx_test::Toward;

const uint32_t kRates[] = {9600, 19200, 57600, 115200};
const size_t kFaultBytes = 5;
const size_t kMaxFaults = 8;
// Bytes a clean download sends each way, where the positions fold onto.
struct CleanCounts {
  uint64_t to_modem, to_pc;
};

CleanCounts clean_counts() {
  const fwx_test::FaultedDownload clean = fwx_test::faulted_download({}, {});
  fwx_fuzz::check(clean.status == DOWNLOAD_OK && clean.verified, "a clean download failed");
  return {clean.sent_to_modem, clean.sent_to_pc};
}

LineFault decode(const uint8_t *b, const CleanCounts &clean) {
  LineFault f;
  f.kind = FaultKind((b[0] & 0x7F) % 5);  // the top bit: toward the PC
  f.toward = f.kind == FaultKind::Stray || (b[0] & 0x80) ? Toward::Pc : Toward::Modem;
  const uint64_t position = b[1] | uint64_t(b[2]) << 8 | uint64_t(b[3]) << 16;
  // A few past the end on the modem's side: bytes a fault made it add.
  f.position = f.on_pc_bytes() ? position % clean.to_modem : position % (clean.to_pc + 4);
  f.value = b[4];
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const CleanCounts clean = clean_counts();
  const uint32_t rate = size > 0 ? kRates[data[0] % 4] : 57600;
  std::vector<LineFault> faults;
  for (size_t at = 1; at + kFaultBytes <= size && faults.size() < kMaxFaults; at += kFaultBytes)
    faults.push_back(decode(data + at, clean));

  const fwx_test::FaultedDownload run = fwx_test::faulted_download({}, faults, rate);
  fwx_fuzz::check(run.status != DOWNLOAD_OK || run.verified, "success without the modem's verdict");
  fwx_fuzz::check(run.took < fwx_test::kLongestDownload, "the download did not end");
  return 0;
}
