// The operations the core calls. Everything the core knows of the machine it
// runs on goes through here; each machine supplies its own implementation.
#ifndef FWX_PLATFORM_H
#define FWX_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

// ---- standard output stream ------------------------------------------------
// Conversions: %d %2d %02d %3X %ld %s %c (and %% ). Unbuffered on a terminal.
void out_format(const char *format, ...);
void out_line(const char *text);  // the text, then a line break
void out_char(char c);
bool out_is_console(void);  // false when redirected to a file or pipe

// ---- text console (80 x 25, colour text attributes) ------------------------
void con_set_attribute(uint8_t attribute);
void con_set_background(uint8_t colour);  // bits 4-6 of the attribute; keeps the rest
void con_clear(void);                     // whole screen in the current attribute, cursor home
void con_goto(uint8_t column, uint8_t row);  // 1-based
void con_write(const char *text);         // at the cursor, current attribute
void con_put(char c);                     // one character at the cursor
void con_show_cursor(bool visible);       // cursor shape: normal or hidden
void con_reset(void);                     // normal colours and full-screen window
bool con_key_waiting(void);
uint8_t con_read_key(void);               // waits for a key; no echo
void con_direct(char c);                  // DOS direct console output

// ---- text files --------------------------------------------------------------
typedef int TextFile;  // negative: not open
TextFile file_open_text(const char *name);
// Reads at most size - 1 characters, stopping after a newline; CR is dropped
// and Ctrl-Z ends the file. Returns the count read (0: end of file or error);
// the buffer is zero-terminated.
size_t file_read_line(TextFile file, char *buffer, size_t size);
void file_close(TextFile file);

// ---- process and break control -------------------------------------------------
void break_checking(bool on);
// The handler runs when the user asks for a break; a non-zero result resumes,
// zero ends the process.
void break_handler(int (*handler)(void));
// How a process on this machine ends. The core never calls it: a run returns
// its exit code to the program that hosts it.
[[noreturn]] void process_exit(int code);

// ---- PC hardware ---------------------------------------------------------------
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

bool interrupts_enabled(void);
void interrupts_disable(void);
void interrupts_enable(void);
void interrupts_restore(bool enabled);

struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};
FarAddress vector_read(uint8_t vector);
void vector_write(uint8_t vector, FarAddress address);

enum Routine { ROUTINE_SERIAL, ROUTINE_TICK, ROUTINE_KEYBOARD };
FarAddress routine_address(Routine routine);
// The core's interrupt routines, one for each Routine. C linkage: a machine's
// entry stubs call them by these names.
extern "C" void serial_isr(void);
extern "C" void tick_isr(void);
extern "C" void keyboard_isr(void);
// Also the core's: its state back to what it is when the program starts,
// through the reset each of its files keeps beside its own state. The
// emulated PC's boot calls it, so a host that runs the core more than once
// boots before each run; FWX.EXE runs it once and never needs it.
void reset_core(void);
// Calls a handler as the interrupt would: its iret returns here.
void far_interrupt_call(FarAddress address);

// Made on every pass of every busy-wait loop.
void wait_pass(void);

// ---- constant image data ------------------------------------------------------
// A block of image data is named by an ImageRef; a walk over its bytes finds
// the block's ImageBase once and reads each byte at its offset from there.
#ifdef FWX_DOS
// Paragraph of a block in the image area before the program; read with far accesses.
typedef uint16_t ImageRef;
typedef uint16_t ImageBase;  // the block's segment
ImageBase image_base(ImageRef block);
uint8_t image_read_byte(ImageBase base, uint16_t offset);
#else
typedef const uint8_t *ImageRef;
typedef const uint8_t *ImageBase;
inline ImageBase image_base(ImageRef block) { return block; }
inline uint8_t image_read_byte(ImageBase base, uint16_t offset) { return base[offset]; }
#endif
// A block's first `length` bytes folded into a CRC-16 accumulator: the value
// of crc16_step byte by byte, in the machine's fastest walk. A machine that
// reads its image in place leaves it to the core's byte-by-byte walk.
uint16_t image_crc16(ImageRef block, uint16_t length, uint16_t crc);

#endif
