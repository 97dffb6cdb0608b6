// Instructions per image byte of FWX.EXE's hot paths, counted by running the
// linked real-mode program (its ELF and flat binary) in a 16-bit x86
// emulator: the start-up image check, the main line of the transmission and
// one transmit interrupt, each split by the function the instructions ran in.
// DOSBox at cycles=fixed N runs about N such instructions per millisecond.
#include <cxxabi.h>
#include <elf.h>
#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "run/settings.h"
#include "serial/rings.h"

namespace {

const uint16_t Segment = 0x1000;      // where the program's one segment is loaded
const uint16_t Sentinel = 0xFFF8;     // a HLT that ends each call
const uint16_t StackTop = 0xFFF0;
const uint16_t Scratch = 0xF000;      // argument tables for the calls
const uint32_t Base = uint32_t(Segment) << 4;

std::vector<char> read_all(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Function {
  uint32_t start, end;
  std::string name;
};

// "f(unsigned short)" -> "f"; "(anonymous namespace)::g()" -> "(anonymous namespace)::g".
std::string without_parameters(const std::string &name) {
  if (name.empty() || name.back() != ')') return name;
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
    if (depth == 0) return name.substr(0, i);
  }
  return name;
}

// The program's functions and objects from the ELF symbol table, by their
// names without parameter lists.
std::vector<Function> symbols(const std::vector<char> &elf) {
  const auto *header = reinterpret_cast<const Elf32_Ehdr *>(elf.data());
  const auto *sections = reinterpret_cast<const Elf32_Shdr *>(elf.data() + header->e_shoff);
  std::vector<Function> found;
  for (int s = 0; s < header->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_SYMTAB) continue;
    const char *names = elf.data() + sections[sections[s].sh_link].sh_offset;
    const auto *table = reinterpret_cast<const Elf32_Sym *>(elf.data() + sections[s].sh_offset);
    for (size_t i = 0; i < sections[s].sh_size / sizeof(Elf32_Sym); ++i) {
      const char *mangled = names + table[i].st_name;
      if (!*mangled) continue;
      int status = 0;
      char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      std::string name = status == 0 ? plain : mangled;
      std::free(plain);
      found.push_back({table[i].st_value, table[i].st_value + table[i].st_size, without_parameters(name)});
    }
  }
  return found;
}

class Program {
 public:
  Program(const char *elf_path, const char *bin_path) : symbols_(symbols(read_all(elf_path))) {
    const std::vector<char> image = read_all(bin_path);
    uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
    uc_mem_map(uc_, 0, 0x100000, UC_PROT_ALL);
    uc_mem_write(uc_, Base, image.data(), image.size());
    const uint8_t hlt = 0xF4;
    uc_mem_write(uc_, Base + Sentinel, &hlt, 1);
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&Program::on_code), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(&Program::on_in), this, 1, 0, UC_X86_INS_IN);
  }
  ~Program() { uc_close(uc_); }

  uint16_t address(const std::string &name) const {
    for (const Function &f : symbols_) {
      if (f.name == name) return uint16_t(f.start);
    }
    std::fprintf(stderr, "no symbol %s\n", name.c_str());
    std::exit(2);
  }
  template <typename T>
  void poke(uint16_t offset, T value) { uc_mem_write(uc_, Base + offset, &value, sizeof value); }
  template <typename T>
  T peek(uint16_t offset) {
    T value;
    uc_mem_read(uc_, Base + offset, &value, sizeof value);
    return value;
  }

  // IIR values the next reads of the interrupt identification register return
  // (then "no interrupt").
  void iir_script(std::vector<uint8_t> values) { iir_ = std::move(values); }
  // Called when the program stores a 16-bit value at the offset, before the
  // store, as the interrupts would act there; nullptr removes it.
  void on_store(uint16_t offset, void (*action)(Program &, uint16_t value)) {
    if (store_hook_) uc_hook_del(uc_, store_hook_);
    store_hook_ = 0;
    store_action_ = action;
    if (action) {
      uc_hook_add(uc_, &store_hook_, UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(&Program::on_write), this,
                  Base + offset, Base + offset + 1);
    }
  }

  // A near 32-bit call with 32-bit arguments, as the compiled code makes it.
  void call(const std::string &name, std::vector<uint32_t> arguments) {
    reset_stack();
    for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) push(*a, 4);
    push(Sentinel, 4);
    run(address(name));
  }
  // A hardware interrupt taken in the main line (SS is the program's).
  void interrupt(const std::string &entry) {
    reset_stack();
    push(0x0202, 2);
    push(Segment, 2);
    push(Sentinel, 2);
    run(address(entry));
  }

  std::map<std::string, uint64_t> counts;
  uint64_t total() const {
    uint64_t sum = 0;
    for (const auto &[name, count] : counts) sum += count;
    return sum;
  }

 private:
  void reset_stack() {
    for (int r : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
      uint32_t value = Segment;
      uc_reg_write(uc_, r, &value);
    }
    uint32_t esp = StackTop;
    uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
  }
  void push(uint32_t value, int size) {
    uint32_t esp;
    uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
    esp -= size;
    uc_mem_write(uc_, Base + esp, &value, size);
    uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
  }
  void run(uint16_t offset) {
    uint32_t ip = offset;
    uc_reg_write(uc_, UC_X86_REG_EIP, &ip);
    if (uc_err e = uc_emu_start(uc_, Base + offset, Base + Sentinel, 0, 0); e != UC_ERR_OK) {
      std::fprintf(stderr, "emulation failed: %s\n", uc_strerror(e));
      std::exit(1);
    }
  }
  static void on_code(uc_engine *, uint64_t linear, uint32_t, void *self) {
    auto &p = *static_cast<Program *>(self);
    const uint32_t offset = uint32_t(linear - Base);
    // Inside a sized function, or else after the nearest assembly label.
    const Function *in = nullptr, *label = nullptr;
    for (const Function &f : p.symbols_) {
      if (f.end > f.start && offset >= f.start && offset < f.end) in = &f;
      if (f.end == f.start && f.start <= offset && (!label || f.start > label->start)) label = &f;
    }
    ++p.counts[in ? in->name : label ? label->name : "?"];
  }
  static void on_write(uc_engine *, uc_mem_type, uint64_t, int size, int64_t value, void *self) {
    auto &p = *static_cast<Program *>(self);
    if (size == 2) p.store_action_(p, uint16_t(value));
  }
  static uint32_t on_in(uc_engine *, uint32_t port, int, void *self) {
    auto &p = *static_cast<Program *>(self);
    if ((port & 7) == 5) return 0x60;  // LSR: the transmitter empty, so the stream's last wait ends
    if ((port & 7) != 2) return 0;
    if (p.iir_.empty()) return 0x01;
    const uint8_t value = p.iir_.front();
    p.iir_.erase(p.iir_.begin());
    return value;
  }

  uc_engine *uc_ = nullptr;
  std::vector<Function> symbols_;
  std::vector<uint8_t> iir_;
  uc_hook store_hook_ = 0;
  void (*store_action_)(Program &, uint16_t) = nullptr;
};

void print(const char *what, Program &p, double per) {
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
  Program p(argc == 3 ? argv[1] : FWX_DOS_ELF, argc == 3 ? argv[2] : FWX_DOS_BIN);
  const uint16_t tx_ring = p.address("TxRing");
  const uint16_t bytes = 30000;
  p.poke<uint16_t>(Scratch, 0);          // one chunk at the start of the image area
  p.poke<uint16_t>(Scratch + 2, bytes);  // of this many bytes

  p.call("chunks_crc", {Scratch, Scratch + 2u, 1});
  print("image check, per byte", p, bytes);

  // The main line while the line keeps up: the interrupts take each byte as
  // soon as it is queued, and the UART stays busy with it.
  const uint16_t head = tx_ring + offsetof(TxRingRecord, head);
  const uint16_t tail = tx_ring + offsetof(TxRingRecord, tail);
  p.on_store(head, [](Program &q, uint16_t value) {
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
