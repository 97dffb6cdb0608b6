/* One segment for code, data, BSS and stack (CS = DS = SS, offsets from 0).
   The EXE writer reads the three words of .layout: the file holds the
   segment up to __data_end, and DOS allocates the rest up to __stack_top. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

STACK_SIZE = 0x1000;

SECTIONS
{
  . = 0;
  .layout : {
    SHORT(start)        /* entry offset */
    SHORT(__data_end)   /* end of what the file holds: code and data */
    SHORT(__stack_top)  /* end of the segment: BSS and stack too */
  }
  .text : { *(.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
  }
  __data_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  . = ALIGN(16) + STACK_SIZE;
  __stack_top = .;
  ASSERT(__stack_top <= 0xFFF0, "code, data, BSS and stack do not fit in one 64 KB segment")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
