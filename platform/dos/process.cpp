// DOS's break checking and the end of the process.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"

namespace {

enum : uint8_t { BREAK_CHECKING_SET = 0x01 };

}  // namespace

void break_checking(bool on) {
  dos::Registers r{.ax = dos::high_low(dos::DOS_BREAK_CHECKING, BREAK_CHECKING_SET),
                   .dx = uint16_t(on ? 1 : 0)};
  dos::dos_call(r);
}

void process_exit(int code) {
  asm volatile("int $0x21" : : "a"(dos::high_low(dos::DOS_EXIT, uint8_t(code))));
  __builtin_unreachable();
}
