// One key=value per line:
//   boot.vector.NN=SSSS:OOOO  vector NN (hex) at boot, segment:offset in hex,
//                             for NN in 08 09 0B 0C 0D 0F 1C
//   boot.pic_mask=MM          the 8259 interrupt mask at boot, hex
//   exit.vector.NN=SSSS:OOOO  the same at exit
//   exit.pic_mask=MM
//   modem.flash_matches=0|1   with the simulated modem: 1 when its flash holds
//                             exactly the carried modem code
#include "platform/host/pc_report.h"

#include <cstdio>
#include <fstream>

namespace host {

namespace {

constexpr uint8_t kVectors[] = {0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0F, 0x1C};

}  // namespace

PcReport::PcReport(const pc::Machine &machine) : machine_(machine), boot_(snapshot("boot")) {}

std::string PcReport::snapshot(const char *when) const {
  std::string text;
  char line[64];
  for (uint8_t vector : kVectors) {
    const FarAddress address = machine_.vector(vector);
    std::snprintf(line, sizeof line, "%s.vector.%02X=%04X:%04X\n", when, vector,
                  unsigned(address.segment), unsigned(address.offset));
    text += line;
  }
  std::snprintf(line, sizeof line, "%s.pic_mask=%02X\n", when, unsigned(machine_.pic_mask()));
  return text + line;
}

void PcReport::write(const std::string &path, std::optional<bool> flash_matches) const {
  std::ofstream file(path);
  file << boot_ << snapshot("exit");
  if (flash_matches) file << "modem.flash_matches=" << (*flash_matches ? 1 : 0) << "\n";
}

}  // namespace host
