# Start-up of BAUDLIFT.EXE, tiny model: CS = DS = ES = SS = the PSP, the
# image linked at 0100h. The first instructions run on any x86, so that a
# CPU below the 80386 is refused with a message instead of crashing.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        jmp     cpu_check
        # Read by the tool that writes the EXE header.
        .word   __image_end
        .word   __bss_end

cpu_check:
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
        je      refuse
        mov     %cx, %ax
        or      $0x7000, %ax            # 80286: bits 12-14 stay clear
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0x7000, %ax
        jz      refuse
        push    %cx
        popf

        cld
        movzwl  %sp, %esp               # the compiled code addresses the stack with ESP
        xorl    %ebp, %ebp
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        calll   DosMain
        mov     $0x4C01, %ax            # DosMain never returns
        int     $0x21

refuse:
        mov     $cpu_message, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21

cpu_message:
        .ascii  "BAUDLIFT needs an 80386 or later CPU.\r\n$"

# INT 23h, Ctrl-C or Ctrl-Break: end at once with exit code 255, unless the
# program holds breaks. Then the break is noted and IRET, with every
# register as it came, lets DOS go on with the call it was in. DS may be
# DOS's own here, so the flags are reached through CS.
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
