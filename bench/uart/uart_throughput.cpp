// One megabyte through the emulated 8250 at 115200 bit/s in virtual time,
// interrupt-driven in both directions, against a loopback peer: how many
// emulated bytes the machine moves per wall second, and how far ahead of
// real time it runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/loopback_peer.h"

[[noreturn]] void process_exit(int code) { std::exit(code); }

namespace {

constexpr uint16_t kBase = 0x2F8;
constexpr uint32_t kBytes = 1 << 20;

uint32_t sent, received;

// The smallest serial interrupt routine: every event of one entry, one EOI.
void uart_isr() {
  for (;;) {
    uint8_t iir = port_in(kBase + 2);
    if (iir & 0x01) break;
    if (iir == 0x04) {
      port_in(kBase);
      ++received;
    } else if (iir == 0x02 && sent < kBytes) {
      port_out(kBase, uint8_t(sent++));
    }
  }
  port_out(0x20, 0x20);
}

void BM_MegabyteThroughTheUart(benchmark::State &state) {
  line::Picos emulated = 0;
  for (auto _ : state) {
    pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
    pc::LoopbackPeer loopback;
    machine.attach_line(&loopback);
    sent = received = 0;
    vector_write(0x0B, machine.host_routine(uart_isr));
    port_out(kBase + 3, 0x83);
    port_out(kBase + 0, 1);  // 115200 bit/s
    port_out(kBase + 1, 0);
    port_out(kBase + 3, 0x03);
    port_out(kBase + 4, 0x0B);
    port_out(kBase + 1, 0x03);  // THR empty at once: the routine starts sending
    port_out(0x21, port_in(0x21) & ~0x08);
    while (received < kBytes) wait_pass();
    emulated += machine.now();
    machine.attach_line(nullptr);
  }
  state.counters["emulated_bytes_per_s"] =
      benchmark::Counter(double(kBytes) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["emulated_s"] = double(emulated) / double(line::kPicosPerSecond) / double(state.iterations());
  state.counters["faster_than_real"] =
      benchmark::Counter(double(emulated) / double(line::kPicosPerSecond), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MegabyteThroughTheUart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
