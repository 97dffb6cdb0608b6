// Instructions per image byte of FWX.EXE's hot paths, counted by running the
// linked real-mode program (its ELF and flat binary) in a 16-bit x86
// emulator: the start-up image check, the main line of the transmission and
// one transmit interrupt, each split by the function the instructions ran in.
// DOSBox at cycles=fixed N runs about N such instructions per millisecond.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "run/settings.h"
#include "serial/rings.h"
#include "tests/support/real_mode_program.h"

namespace {

using fwx_test::RealModeProgram;
const uint16_t Scratch = RealModeProgram::Scratch;

void print(const char *what, RealModeProgram &p, double per) {
  std::printf("%s: %.1f instructions\n", what, p.total() / per);
  for (const auto &[name, count] : p.counts) std::printf("  %-40s %6.1f\n", name.c_str(), count / per);
  p.counts.clear();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 1 && argc != 3) {
    std::fprintf(stderr, "usage: %s [FWX_DOS_ELF FWX_DOS_BIN]\n", argv[0]);
    return 2;
  }
  RealModeProgram p(argc == 3 ? argv[1] : FWX_DOS_ELF, argc == 3 ? argv[2] : FWX_DOS_BIN);
  const uint16_t tx_ring = p.address("TxRing");
  const uint16_t bytes = 30000;
  p.poke<uint16_t>(Scratch, 0);          // one chunk at the start of the image area
  p.poke<uint16_t>(Scratch + 2, bytes);  // of this many bytes

  // The walk itself: the loop over the chunks around it, which clang
  // inlines into its one caller, costs nothing per byte.
  p.call("image_crc16", {0, bytes, 0});
  print("image check, per byte", p, bytes);

  // The main line while the line keeps up: the interrupts take each byte as
  // soon as it is queued, and the UART stays busy with it.
  const uint16_t head = tx_ring + offsetof(TxRingRecord, head);
  const uint16_t tail = tx_ring + offsetof(TxRingRecord, tail);
  p.on_store(head, [](RealModeProgram &q, uint16_t value) {
    q.poke<uint16_t>(q.address("TxRing") + offsetof(TxRingRecord, tail), value);
  });
  p.poke<uint8_t>(p.address("tx_busy"), 1);
  p.poke<int16_t>(p.address("RunFlags") + offsetof(RunFlagsRecord, verbose), 0);  // as after /q
  p.call("send_image_bytes", {Scratch, Scratch + 2u, 1, 1});
  print("main line of the modem code (progress counted), per byte", p, bytes);
  p.on_store(head, nullptr);

  // One transmit interrupt with a byte queued: THR empty, then no more.
  const uint16_t queued = p.peek<uint16_t>(head);
  p.poke<uint8_t>(uint16_t(tx_ring + offsetof(TxRingRecord, storage) + queued), 0x55);
  p.poke<uint16_t>(tail, queued);
  p.poke<uint16_t>(head, uint16_t((queued + 1) % TX_RING_SIZE));
  p.iir_script({0x02});
  p.interrupt("serial_entry");
  print("transmit interrupt, per byte sent", p, 1);
  return 0;
}
