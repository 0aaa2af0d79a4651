# Start-up of BAUDLIFT.EXE, tiny model: CS = DS = ES = SS = the PSP, the
# image linked at 0100h. The first instructions run on any x86 and any DOS,
# so that a CPU below the 80386 or a DOS below 3.10 is refused with a
# message instead of crashing. The BSS is zeroed first: the break handler
# reads its flags from there.
        .code16
        .section .startup, "ax"

# Read by the tool that writes the EXE header: a mark, then the entry, the
# end of the file's image, the end of the BSS and the top of the stack.
        .globl  ExeLayout
ExeLayout:
        .ascii  "BLMZ"
        .word   _start
        .word   __image_end
        .word   __bss_end
        .word   __stack_top

        .globl  _start
_start:
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        # The break handler is in place before the first INT 21h call, so
        # that a break at any call, the version check's too, ends with 255.
        # The vector is written directly, with interrupts off, as INT 21h
        # 25h would write it.
        push    %es
        xor     %ax, %ax
        mov     %ax, %es
        cli
        movw    $DosBreakHandler, %es:0x23 * 4
        movw    %cs, %es:0x23 * 4 + 2
        sti
        pop     %es

        pushf
        pop     %ax
        mov     %ax, %cx
        and     $0x0FFF, %ax            # 8086/V30: flag bits 12-15 stay set
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      old_cpu
        mov     %cx, %ax
        or      $0x7000, %ax            # 80286: bits 12-14 stay clear
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0x7000, %ax
        jz      old_cpu
        push    %cx
        popf

        # DOS 2.x takes the critical-error answer "fail" as "ignore".
        mov     $0x3000, %ax
        int     $0x21
        xchg    %al, %ah                # major.minor, DOS 1.x: major 0
        cmp     $0x030A, %ax
        jb      old_dos
        mov     %ax, DosVersion

        movzwl  %sp, %esp               # the compiled code addresses the stack with ESP
        xorl    %ebp, %ebp
        calll   DosMain
        mov     $0x4C01, %ax            # DosMain never returns
        int     $0x21

old_dos:
        mov     $dos_message, %dx
        jmp     refuse
old_cpu:
        mov     $cpu_message, %dx
refuse:
        mov     $0x09, %ah
        int     $0x21
        mov     $0x3000, %ax
        int     $0x21
        test    %al, %al
        jnz     1f
        int     $0x20                   # DOS 1.x has no exit code; CS is the PSP
1:      mov     $0x4C01, %ax
        int     $0x21

cpu_message:
        .ascii  "BAUDLIFT needs an 80386 or later CPU.\r\n$"
dos_message:
        .ascii  "BAUDLIFT needs DOS 3.1 or later.\r\n$"

# INT 23h, Ctrl-C or Ctrl-Break: end at once with exit code 255, unless the
# program holds breaks. Then the break is noted and IRET, with every
# register and the flags as they came (DOS enters with CF clear, which some
# DOS versions read on return), lets DOS go on with the call it was in. DS
# is that of the interrupted call, which may be a resident program's (one
# working from the key wait's INT 28h), so the flags are reached through CS.
        .globl  DosBreakHandler
DosBreakHandler:
        cmpb    $0, %cs:DosBreakHeld
        je      1f
        movb    $1, %cs:DosBreakNoted
        iret
1:      mov     $0x4CFF, %ax
        int     $0x21

# INT 24h, critical error: record the device error and answer "fail", so
# that the call at hand fails and reports it.
        .globl  DosCriticalHandler
DosCriticalHandler:
        mov     %di, %cs:DosCriticalError
        orb     $0x80, %cs:DosCriticalError+1
        mov     $3, %al
        iret

# The key wait's idle pass: INT 28h for resident programs that work while
# DOS waits, INT 2Fh 1680h to give the time slice back to a multitasker
# (Windows, OS/2). Every register is kept, whatever the handlers do.
        .globl  DosIdle
DosIdle:
        pushal
        push    %ds
        push    %es
        int     $0x28
        mov     $0x1680, %ax
        int     $0x2F
        pop     %es
        pop     %ds
        popal
        retl

# No executable stack: the ELF the linker writes first says so.
        .section .note.GNU-stack,"",@progbits
