/*
 * Gives the tests their own process_exit, which throws the code instead of ending the program, and
 * the routines behind MachineTest::hook. A vector leads to a plain function without arguments, so
 * a template makes one routine for each of the 256 vectors, and each finds its record by its own
 * number.
 */
#include "tests/pc/pc_test_support.h"

#include <array>
#include <utility>

[[noreturn]] void process_exit(int code) { throw fwx_test::ProcessExit{code}; }

namespace fwx_test {

namespace {

RecordingRoutine records[256];

template <uint8_t Vector>
void recording_routine() {
  RecordingRoutine &r = records[Vector];
  ++r.runs;
  r.interrupts_were_enabled = interrupts_enabled();
  if (r.body) r.body();
  if (r.send_eoi) port_out(0x20, 0x20);
}

template <size_t... Vectors>
constexpr auto routine_table(std::index_sequence<Vectors...>) {
  return std::array<void (*)(), sizeof...(Vectors)>{&recording_routine<uint8_t(Vectors)>...};
}
constexpr auto kRoutines = routine_table(std::make_index_sequence<256>());

}  // namespace

RecordingRoutine &MachineTest::hook(uint8_t vector) {
  // Starts the record afresh before the vector leads to it. Hooking the same vector again
  // therefore also clears what an earlier reference shows.
  records[vector] = RecordingRoutine{};
  vector_write(vector, machine().host_routine(kRoutines[vector]));
  return records[vector];
}

}  // namespace fwx_test
