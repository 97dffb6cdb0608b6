// Arbitrary command lines (arguments separated by NUL bytes) through the
// whole run: the core on the emulated PC in virtual time with the simulated
// modem. Each run must end, leave the interrupt controller's mask as it found
// it, and exit 0 only after a download the modem verified.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "run/run_driver.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/faulty_line.h"

namespace {

const size_t kMaxArguments = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fwx_fuzz::InScratchDirectory scratch;
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      arguments.back() += char(data[i]);
    } else if (arguments.size() == kMaxArguments) {
      break;
    } else {
      arguments.emplace_back();
    }
  }
  if (size == 0) arguments.clear();
  std::vector<const char *> argv;
  for (const std::string &a : arguments) argv.push_back(a.c_str());

  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  modem::Modem modem;
  fwx_test::FaultyLine line(modem, {});
  machine.attach_line(&line);
  const uint8_t boot_mask = machine.pic_mask();

  const int code = run_fwx(int(argv.size()), argv.data());
  machine.attach_line(nullptr);
  fwx_fuzz::check(code != 0 || fwx_test::modem_verified(modem, line), "exit 0 without the modem's verdict");
  fwx_fuzz::check(machine.pic_mask() == boot_mask, "interrupt mask not as it was at boot");
  return 0;
}
