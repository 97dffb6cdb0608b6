// The platform calls that belong to the PC, on the current emulated machine.
#include "platform/platform.h"

#include "platform/pc/machine.h"

namespace {

// Asked for afresh on each call, so nothing here holds on to a machine between calls.
pc::Machine &machine() { return pc::Machine::current(); }

// Console calls are platform calls too: a break request waiting is taken here.
pc::TextConsole &console() {
  pc::Machine &m = machine();
  // Runs before the console is handed back, so a waiting break is dealt with ahead of the output
  // the caller is about to make.
  m.check_break();
  return m.console();
}

}  // namespace

uint8_t port_in(uint16_t port) { return machine().port_in(port); }
void port_out(uint16_t port, uint8_t value) { machine().port_out(port, value); }

bool interrupts_enabled(void) { return machine().interrupts_on(); }
void interrupts_disable(void) { machine().set_interrupts(false); }
void interrupts_enable(void) { machine().set_interrupts(true); }
// Takes what interrupts_enabled() returned before a section turned them off, so a nested section
// leaves them off until the outermost one restores them.
void interrupts_restore(bool enabled) { machine().set_interrupts(enabled); }

FarAddress vector_read(uint8_t vector) { return machine().read_vector(vector); }
void vector_write(uint8_t vector, FarAddress address) { machine().write_vector(vector, address); }
FarAddress routine_address(Routine routine) { return pc::Machine::routine_address_of(routine); }
void far_interrupt_call(FarAddress address) { machine().interrupt_call(address); }

void wait_pass(void) { machine().wait_pass(); }

void con_set_attribute(uint8_t attribute) { console().set_attribute(attribute); }
void con_set_background(uint8_t colour) { console().set_background(colour); }
void con_clear(void) { console().clear(); }
// Callers count from 1 and the console from 0, so column 80 becomes 79. A 0 becomes -1, since the
// subtraction is done in int, and go_to() holds it to 0.
void con_goto(uint8_t column, uint8_t row) { console().go_to(column - 1, row - 1); }
void con_write(const char *text) { console().write(text); }
// Unlike con_write(), this leaves the cell's attribute as it was, so the current attribute has no
// effect here.
void con_put(char c) { console().teletype(uint8_t(c)); }
void con_show_cursor(bool visible) { console().show_cursor(visible); }
void con_reset(void) { console().reset(); }
// The key calls go straight to the machine, so the break check in console() is not made for them.
bool con_key_waiting(void) { return machine().key_waiting(); }
uint8_t con_read_key(void) { return machine().read_key(); }
void con_direct(char c) { console().teletype(uint8_t(c)); }

void break_checking(bool on) { machine().set_break_checking(on); }
void break_handler(int (*handler)(void)) { machine().set_break_handler(handler); }
