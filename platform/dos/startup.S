# DOS enters here with CS = SS = the program's segment (the EXE header says
# so) and DS = ES = the PSP. The compiled code needs DS = ES = SS, the upper
# half of ESP 0, the direction flag clear and a zeroed BSS: the file does not
# hold the BSS, DOS only allocates it.

        .code16
        .section .startup, "ax"
        .globl  start
start:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %es, %bx
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  %bx, %ebx
        pushl   %ebx
        calll   program_start

        .section .note.GNU-stack, "", @progbits
