// DOS's break checking and the end of the process.
#include "platform/dos/software_interrupt.h"
#include "platform/platform.h"

void break_checking(bool on) {
  dos::Registers r{0x3301, 0, 0, uint16_t(on ? 1 : 0), 0};
  dos::dos_call(r);
}

void process_exit(int code) {
  asm volatile("int $0x21" : : "a"(dos::high_low(0x4C, uint8_t(code))));
  __builtin_unreachable();
}
