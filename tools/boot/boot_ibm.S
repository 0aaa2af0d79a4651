# Boot sector code of the IBM PC 1.44 MB floppy image, placed after the
# BIOS parameter block, which the jump at the sector's start skips. The
# BIOS loads the sector at 0000:7C00; the code runs at 07C0:xxxx, so that
# its addresses count from the sector's start. The disk holds no system:
# the code says so on the text screen and waits until the machine is
# restarted.
#include "boot_message.inc"
        .code16
        .text
        .globl  _start
_start:
        ljmp    $0x07C0, $start
start:
        cli
        mov     %cs, %ax
        mov     %ax, %ds
        xor     %ax, %ax
        mov     %ax, %ss
        mov     $0x7C00, %sp
        sti
        cld
        mov     $0x0003, %ax            # 80 x 25 colour text, cleared
        int     $0x10
        mov     $0x01, %ah              # cursor hidden
        mov     $0x2000, %cx
        int     $0x10
        mov     $0xB800, %ax
        mov     %ax, %es
        mov     $0x07, %ah              # light grey on black
        WRITE_MESSAGE
wait:
        hlt
        jmp     wait

        MESSAGE_TABLE
