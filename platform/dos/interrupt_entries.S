# Entry stubs: the vector table leads here, and each stub calls compiled code
# in the state it assumes: DS = ES = SS = the program's segment, the upper
# half of ESP 0, the direction flag clear. Everything the compiled code may
# change, the 32-bit registers included, is saved on the interrupted stack;
# FS and GS only where foreign code was interrupted (see below).

        .code16
        .text

# Interrupted inside DOS or the BIOS, the stack is not ours: use the
# interrupt stack. Interrupted in the program (or in a BIOS routine it called,
# which keeps its stack and the upper half of ESP at 0), carry on below the
# interrupted frame. That is where the serial interrupt of a download comes,
# some 11,000 times a second, so it takes the short way: no stack switch.
# The routines run with interrupts disabled, and the tick chain runs while
# the 8259 holds every lower IRQ, so the interrupt stack is never entered
# twice.
.macro save_registers
        pushw   %ds
        pushw   %es
        pushal
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
.endm

# Pops leave the flags alone: break_entry tests its result before.
.macro restore_registers
        popal
        popw    %es
        popw    %ds
.endm

# Calls the routine on the interrupt stack, back on the interrupted one
# after. It expects what save_registers and the entry leave: AX the
# program's segment (the new SS) and DX the interrupted SS; EBX then holds
# the interrupted ESP. No interrupt routine touches FS or GS, and the
# program's own code loads FS in the same asm statement that uses it: only
# code of DOS or the BIOS might need them kept.
.macro call_on_interrupt_stack routine
        pushw   %fs
        pushw   %gs
        movl    %esp, %ebx
        movw    %ax, %ss
        movl    $interrupt_stack_top, %esp
        pushl   %edx
        pushl   %ebx
        calll   \routine
        popl    %ebx
        popl    %edx
        movw    %dx, %ss
        movl    %ebx, %esp
        popw    %gs
        popw    %fs
.endm

.macro interrupt_entry name, routine
        .globl  \name
\name:
        save_registers
        movw    %ss, %dx
        cmpw    %ax, %dx
        jne     1f
        calll   \routine
        restore_registers
        iret
1:      call_on_interrupt_stack \routine
        restore_registers
        iret
.endm

# The core's routines, declared with C linkage in platform.h.
        interrupt_entry serial_entry, serial_isr
        interrupt_entry tick_entry, tick_isr
        interrupt_entry keyboard_entry, keyboard_isr

# INT 23h: iret resumes the DOS call; a far return with the carry set asks
# DOS to end the program. The break handler may reach far memory, so FS and
# GS are kept on either stack.
        .globl  break_entry
break_entry:
        pushw   %fs
        pushw   %gs
        save_registers
        movw    %ss, %dx
        cmpw    %ax, %dx
        jne     1f
        calll   break_requested
        jmp     3f
1:      call_on_interrupt_stack break_requested
3:      testl   %eax, %eax
        restore_registers
        popw    %gs
        popw    %fs
        jz      2f
        iret
2:      stc
        lret

        .bss
        .balign 16
        .skip   1024
interrupt_stack_top:

        .section .note.GNU-stack, "", @progbits
