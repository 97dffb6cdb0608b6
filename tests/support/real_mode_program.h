// A linked real-mode DOS program of ours (its ELF for the symbols, its flat
// binary for the bytes) run function by function in a 16-bit x86 emulator,
// with the instructions counted by the function they ran in. The benchmark
// of FWX.EXE's hot paths and the tests of its assembly loops share it.
#ifndef FWX_TESTS_SUPPORT_REAL_MODE_PROGRAM_H
#define FWX_TESTS_SUPPORT_REAL_MODE_PROGRAM_H

#include <unicorn/unicorn.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fwx_test {

class RealModeProgram {
 public:
  static const uint16_t Segment = 0x1000;   // where the program's one segment is loaded
  static const uint16_t Scratch = 0xF000;   // room for the calls' argument tables

  RealModeProgram(const char *elf_path, const char *bin_path);
  ~RealModeProgram();
  RealModeProgram(const RealModeProgram &) = delete;
  RealModeProgram &operator=(const RealModeProgram &) = delete;

  // The offset of a function or object, by its name without parameters.
  uint16_t address(const std::string &name) const;
  template <typename T>
  void poke(uint16_t offset, T value) { uc_mem_write(uc_, Base + offset, &value, sizeof value); }
  template <typename T>
  T peek(uint16_t offset) {
    T value;
    uc_mem_read(uc_, Base + offset, &value, sizeof value);
    return value;
  }
  void write_linear(uint32_t linear, const std::vector<uint8_t> &bytes);

  // IIR values the next reads of the interrupt identification register return
  // (then "no interrupt"); LSR always reads with the transmitter empty.
  void iir_script(std::vector<uint8_t> values) { iir_ = std::move(values); }
  // Called when the program stores a 16-bit value at the offset, before the
  // store, as the interrupts would act there; nullptr removes it.
  void on_store(uint16_t offset, void (*action)(RealModeProgram &, uint16_t value));

  // A near 32-bit call with 32-bit arguments, as the compiled code makes it;
  // the result is EAX.
  uint32_t call(const std::string &name, std::vector<uint32_t> arguments);
  // A hardware interrupt taken in the main line (SS is the program's).
  void interrupt(const std::string &entry);

  std::map<std::string, uint64_t> counts;
  uint64_t total() const;

  struct Function {
    uint32_t start, end;
    std::string name;
  };

 private:
  static const uint16_t Sentinel = 0xFFF8;  // a HLT that ends each call
  static const uint16_t StackTop = 0xFFF0;
  static const uint32_t Base = uint32_t(Segment) << 4;

  void reset_stack();
  void push(uint32_t value, int size);
  void run(uint16_t offset);
  static void on_code(uc_engine *, uint64_t linear, uint32_t, void *self);
  static void on_write(uc_engine *, uc_mem_type, uint64_t, int size, int64_t value, void *self);
  static uint32_t on_in(uc_engine *, uint32_t port, int, void *self);

  uc_engine *uc_ = nullptr;
  std::vector<Function> symbols_;
  std::vector<uint8_t> iir_;
  uc_hook store_hook_ = 0;
  void (*store_action_)(RealModeProgram &, uint16_t) = nullptr;
};

}  // namespace fwx_test

#endif
