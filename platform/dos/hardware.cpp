// The interrupt flag and the vector table, reached directly; the ports are
// inline, in per_byte_calls.h.
#include "platform/dos/segments.h"
#include "platform/platform.h"

namespace {

enum : uint16_t { VECTOR_TABLE_SEGMENT = 0, FLAGS_IF = 0x0200 };

}  // namespace

bool interrupts_enabled(void) {
  uint16_t flags;
  asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
  return flags & FLAGS_IF;
}

void interrupts_disable(void) { asm volatile("cli" : : : "memory"); }

void interrupts_enable(void) { asm volatile("sti" : : : "memory"); }

void interrupts_restore(bool enabled) {
  if (enabled) {
    interrupts_enable();
  } else {
    interrupts_disable();
  }
}

FarAddress vector_read(uint8_t vector) {
  uint32_t entry = dos::far_read_dword(VECTOR_TABLE_SEGMENT, uint16_t(vector * 4));
  return {uint16_t(entry), uint16_t(entry >> 16)};
}

void vector_write(uint8_t vector, FarAddress address) {
  uint32_t entry = uint32_t(address.segment) << 16 | address.offset;
  dos::far_write_dword(VECTOR_TABLE_SEGMENT, uint16_t(vector * 4), entry);
}

// The handler returns with iret, so the flags go on the stack first. The
// target is addressed through a register: pushf moves ESP.
void far_interrupt_call(FarAddress address) {
  FarAddress target = address;
  asm volatile("pushfw\n\tlcallw *(%0)" : : "r"(&target), "m"(target) : "memory");
}

// The hardware runs by itself: a busy-wait pass has nothing to do.
void wait_pass(void) {}
