# Entry stubs: the vector table leads here, and each stub calls compiled code
# in the state it assumes: DS = ES = SS = the program's segment, the upper
# half of ESP 0, the direction flag clear. Everything the compiled code may
# change, the 32-bit registers included, is saved on the interrupted stack.

        .code16
        .text

# Interrupted inside DOS or the BIOS, the stack is not ours: use the
# interrupt stack. Interrupted in the program (or in a routine it called that
# kept its stack), carry on below the interrupted frame. The routines run
# with interrupts disabled, and the tick chain runs while the 8259 holds
# every lower IRQ, so the interrupt stack is never entered twice.
.macro enter_program
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushal
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ss, %dx
        movl    %esp, %ebx
        cmpw    %ax, %dx
        je      1f
        movw    %ax, %ss
        movw    $interrupt_stack_top, %sp
1:      movzwl  %sp, %esp
        pushl   %edx
        pushl   %ebx
        cld
.endm

# Pops and moves leave the flags alone: break_entry tests its result before.
.macro leave_program
        popl    %ebx
        popl    %edx
        movw    %dx, %ss
        movl    %ebx, %esp
        popal
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
.endm

.macro interrupt_entry name, routine
        .globl  \name
\name:
        enter_program
        calll   \routine
        leave_program
        iret
.endm

# The core's routines, declared with C linkage in platform.h.
        interrupt_entry serial_entry, serial_isr
        interrupt_entry tick_entry, tick_isr
        interrupt_entry keyboard_entry, keyboard_isr

# INT 23h: iret resumes the DOS call; a far return with the carry set asks
# DOS to end the program.
        .globl  break_entry
break_entry:
        enter_program
        calll   break_requested
        testl   %eax, %eax
        leave_program
        jz      2f
        iret
2:      stc
        lret

        .bss
        .balign 16
        .skip   1024
interrupt_stack_top:

        .section .note.GNU-stack, "", @progbits
