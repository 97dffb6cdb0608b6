// What a modem's firmware release gives the simulated modem: the values of
// its handshake and the two images it must receive, against which it checks
// what came and what its flash holds. The package the build took, or one
// read at run time.
#ifndef FWX_MODEM_FIRMWARE_RELEASE_H
#define FWX_MODEM_FIRMWARE_RELEASE_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "modem/memory_image.h"
#include "modem/scenario.h"

namespace modem {

struct FirmwareValues {
  std::array<uint8_t, 10> attention;
  std::array<uint8_t, 3> answers;
  std::array<uint8_t, 2> loader_guard, modem_code_guard;
};

class FirmwareRelease {
 public:
  // The raw record streams of both images.
  FirmwareRelease(const FirmwareValues &values, std::vector<uint8_t> loader, std::vector<uint8_t> modem_code);

  const FirmwareValues &values() const { return values_; }
  const std::vector<uint8_t> &stream(Phase phase) const { return phase == Phase::Loader ? loader_ : modem_code_; }
  uint16_t crc(Phase phase) const { return phase == Phase::Loader ? loader_crc_ : modem_code_crc_; }
  // The flash after the modem code's data records were written.
  const MemoryImage &modem_code_flash() const { return flash_; }
  // The RAM after the loader's data records were written.
  const MemoryImage &loader_ram() const { return ram_; }

 private:
  FirmwareValues values_;
  std::vector<uint8_t> loader_, modem_code_;
  uint16_t loader_crc_, modem_code_crc_;
  MemoryImage flash_, ram_;
};

// The package the build took: the one the downloader carries.
std::shared_ptr<const FirmwareRelease> built_firmware();

// The healthy modem of a release: it answers with the release's first answer.
Scenario healthy_scenario(const FirmwareRelease &release);

}  // namespace modem

#endif
