# Boot sector code of the PC-98 2HD floppy images (HDM, FDI, D88), placed
# after the BIOS parameter block, which the jump at the sector's start
# skips. The PC-98 BIOS loads the first 1024-byte sector at 1FC0:0000 and
# jumps there. The disk holds no system: the code says so on the text
# screen and waits until the machine is restarted.
#include "boot_message.inc"
        .code16
        .text
        .globl  _start
_start:
        cli
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %ss
        xor     %sp, %sp
        sti
        cld
        mov     $0x0C, %ah              # text screen shown
        int     $0x18
        mov     $0x12, %ah              # cursor hidden
        int     $0x18

# Text VRAM: character codes at A000:0000, attributes at A200:0000; E1h is
# white and shown.
        mov     $0xA200, %ax
        mov     %ax, %es
        xor     %di, %di
        mov     $0x00E1, %ax
        mov     $80 * 25, %cx
        rep     stosw
        mov     $0xA000, %ax
        mov     %ax, %es
        xor     %di, %di
        mov     $0x0020, %ax
        mov     $80 * 25, %cx
        rep     stosw
        xor     %ah, %ah                # an ASCII character's high byte
        WRITE_MESSAGE
wait:
        hlt
        jmp     wait

        MESSAGE_TABLE
