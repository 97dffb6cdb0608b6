/*
 * Loads a flat binary into an emulated 1 MB address space and runs one routine at a time, from a
 * fresh stack to a sentinel address that stands in for the caller. The ELF file supplies only
 * names and offsets, which serve both to find a routine and to attribute each executed instruction
 * to one. Unicorn calls back into the object through static hooks for instructions, watched stores
 * and port reads. Registers other than the segments and the stack pointer, memory and the counts
 * carry over from one run to the next. A missing file or symbol, or a failed emulation, ends the
 * process.
 */
#include "tests/support/real_mode_program.h"

#include <cxxabi.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fwx_test {

namespace {

std::vector<char> read_all(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

using Function = RealModeProgram::Function;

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
    // A symbol table's sh_link is the index of the section that holds its names.
    const char *names = elf.data() + sections[sections[s].sh_link].sh_offset;
    const auto *table = reinterpret_cast<const Elf32_Sym *>(elf.data() + sections[s].sh_offset);
    for (size_t i = 0; i < sections[s].sh_size / sizeof(Elf32_Sym); ++i) {
      const char *mangled = names + table[i].st_name;
      if (!*mangled) continue;
      int status = 0;
      char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      // Names that do not demangle, such as plain assembly labels, are kept as they are.
      std::string name = status == 0 ? plain : mangled;
      std::free(plain);
      // A symbol without a size gets end equal to start, which is how on_code tells a label from a
      // function.
      found.push_back({table[i].st_value, table[i].st_value + table[i].st_size, without_parameters(name)});
    }
  }
  return found;
}

}  // namespace

RealModeProgram::RealModeProgram(const char *elf_path, const char *bin_path)
    : symbols_(symbols(read_all(elf_path))) {
  const std::vector<char> image = read_all(bin_path);
  uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
  uc_mem_map(uc_, 0, 0x100000, UC_PROT_ALL);
  uc_mem_write(uc_, Base, image.data(), image.size());
  const uint8_t hlt = 0xF4;
  // Written after the image, so that the image cannot overwrite it.
  uc_mem_write(uc_, Base + Sentinel, &hlt, 1);
  uc_hook hook;
  // A range whose start lies above its end, here 1 to 0, makes Unicorn call the hook for every
  // address.
  uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&RealModeProgram::on_code), this, 1, 0);
  uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void *>(&RealModeProgram::on_in), this, 1, 0,
              UC_X86_INS_IN);
}

RealModeProgram::~RealModeProgram() { uc_close(uc_); }

uint16_t RealModeProgram::address(const std::string &name) const {
  for (const Function &f : symbols_) {
    if (f.name == name) return uint16_t(f.start);
  }
  std::fprintf(stderr, "no symbol %s\n", name.c_str());
  std::exit(2);
}

void RealModeProgram::write_linear(uint32_t linear, const std::vector<uint8_t> &bytes) {
  uc_mem_write(uc_, linear, bytes.data(), bytes.size());
}

void RealModeProgram::on_store(uint16_t offset, void (*action)(RealModeProgram &, uint16_t value)) {
  // At most one store is watched at a time: the old hook goes before the new action is set, so
  // on_write never runs with a null action.
  if (store_hook_) uc_hook_del(uc_, store_hook_);
  store_hook_ = 0;
  store_action_ = action;
  if (action) {
    uc_hook_add(uc_, &store_hook_, UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(&RealModeProgram::on_write), this,
                Base + offset, Base + offset + 1);
  }
}

uint32_t RealModeProgram::call(const std::string &name, std::vector<uint32_t> arguments) {
  reset_stack();
  // Pushed last to first, so the first argument lies next to the return address: with two, the
  // second is at 0xFFEC, the first at 0xFFE8 and the sentinel at 0xFFE4.
  for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) push(*a, 4);
  push(Sentinel, 4);
  run(address(name));
  uint32_t eax;
  uc_reg_read(uc_, UC_X86_REG_EAX, &eax);
  return eax;
}

void RealModeProgram::interrupt(const std::string &entry) {
  reset_stack();
  // Flags, CS, then IP, two bytes each, as the CPU pushes them, so the handler's IRET lands on the
  // sentinel.
  push(0x0202, 2);
  push(Segment, 2);
  push(Sentinel, 2);
  run(address(entry));
}

uint64_t RealModeProgram::total() const {
  uint64_t sum = 0;
  for (const auto &[name, count] : counts) sum += count;
  return sum;
}

// All four segment registers hold the same segment, so an offset means the same byte for code,
// data and stack.
void RealModeProgram::reset_stack() {
  for (int r : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
    uint32_t value = Segment;
    uc_reg_write(uc_, r, &value);
  }
  uint32_t esp = StackTop;
  uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
}

void RealModeProgram::push(uint32_t value, int size) {
  uint32_t esp;
  uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
  esp -= size;
  uc_mem_write(uc_, Base + esp, &value, size);
  uc_reg_write(uc_, UC_X86_REG_ESP, &esp);
}

void RealModeProgram::run(uint16_t offset) {
  uint32_t ip = offset;
  uc_reg_write(uc_, UC_X86_REG_EIP, &ip);
  // Unicorn takes linear addresses where EIP holds an offset. The two zeros set no limit on time
  // or instructions, so the run ends only at the sentinel or on an error.
  if (uc_err e = uc_emu_start(uc_, Base + offset, Base + Sentinel, 0, 0); e != UC_ERR_OK) {
    std::fprintf(stderr, "emulation failed: %s\n", uc_strerror(e));
    std::exit(1);
  }
}

void RealModeProgram::on_code(uc_engine *, uint64_t linear, uint32_t, void *self) {
  auto &p = *static_cast<RealModeProgram *>(self);
  const uint32_t offset = uint32_t(linear - Base);
  // Inside a sized function, or else after the nearest assembly label.
  const Function *in = nullptr, *label = nullptr;
  for (const Function &f : p.symbols_) {
    if (f.end > f.start && offset >= f.start && offset < f.end) in = &f;
    if (f.end == f.start && f.start <= offset && (!label || f.start > label->start)) label = &f;
  }
  // A sized function wins over a label. With labels at 0x200 and 0x240 and no function around it,
  // offset 0x250 counts for 0x240; an offset before every label counts for "?".
  ++p.counts[in ? in->name : label ? label->name : "?"];
}

void RealModeProgram::on_write(uc_engine *, uc_mem_type, uint64_t, int size, int64_t value, void *self) {
  auto &p = *static_cast<RealModeProgram *>(self);
  // Stores of any other width are passed over, without calling the action.
  if (size == 2) p.store_action_(p, uint16_t(value));
}

uint32_t RealModeProgram::on_in(uc_engine *, uint32_t port, int, void *self) {
  auto &p = *static_cast<RealModeProgram *>(self);
  // The low three bits pick the UART register, so the port's base address does not matter.
  if ((port & 7) == 5) return 0x60;  // LSR: the transmitter empty, so the stream's last wait ends
  if ((port & 7) != 2) return 0;
  // Each read uses up one scripted value, in order; once they are gone, a polling handler sees
  // nothing pending and can finish.
  if (p.iir_.empty()) return 0x01;
  const uint8_t value = p.iir_.front();
  p.iir_.erase(p.iir_.begin());
  return value;
}

}  // namespace fwx_test
