; INJECT.COM: runs a program as a child (INT 21h 4Bh) and puts one fault into
; its run, then writes what happened to a result file.
;
;   INJECT [/D:drive] [/O:file] [/S] mode n result program [arguments]
;
; /D:drive  that drive becomes the current one
; /O:file   standard output goes to that file, the child's too
; /S        the machine stops at the end (out to port F4h, the emulator's
;           exit device), for when the launcher is the shell itself
;
; mode  -  no fault: the counts alone
;       B  a Ctrl-C put into the BIOS keyboard ring just before the child's
;          nth INT 21h call is passed on, so that the kernel's own break
;          check at that call finds it (BREAK=ON)
;       E  the child's nth INT 13h read or write request fails, and so does
;          every identical request that follows it (the kernel's retries)
;       C  the machine stops (out to port F4h, the emulator's exit device)
;          before the child's nth write request is passed on: a power cut
;
; The result file gets one line:
;   calls=C reads=R writes=W rsectors=S wsectors=S exit=X type=T injected=I
;   taken=K retries=Y kinds=...
; calls: the child's INT 21h calls; reads, writes: its INT 13h requests
; without the retries of a failed one, rsectors and wsectors their sectors;
; exit, type: AL and AH of INT 21h 4Dh (both 255 when the exec failed);
; injected: 1 when the fault was put in; taken: 1 when the keyboard ring was
; empty once the child had ended; retries: the identical requests failed after
; the first; kinds: R or W for each request, in order (the first 200).
;
; The child's calls are those from its first INT 21h call on until the exec
; returns: the kernel's reads that load it are not counted. Only the INT 13h
; requests to the data floppy, drive B:, count: the program and its
; transcript are on A:.

        cpu     386
        org     100h

IDLE    equ     0               ; the launcher's own calls
LOADING equ     1               ; the exec call made, the child not yet run
RUNNING equ     2               ; the child's calls are counted
KINDS   equ     200
CUT     equ     21h             ; values written to port F4h: a power cut,
USAGE   equ     02h             ; a command line the launcher cannot take
FAILED  equ     04h             ; BIOS status of a failed request: sector not found
DATA_DRIVE equ  01h             ; the requests counted are those to drive B:

start:
        mov     sp, stack_top
        mov     bx, (program_end - start + 100h + 15) / 16
        mov     ah, 4Ah                 ; keep only this program's memory
        int     21h
        jc      fail

        call    parse
        jc      fail
        cmp     byte [drive], 0
        je      .no_drive
        mov     dl, [drive]
        sub     dl, 'A'
        mov     ah, 0Eh
        int     21h
.no_drive:
        cmp     byte [output_name], 0
        je      .no_output
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, output_name
        int     21h
        jc      fail
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h
.no_output:

        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 3513h
        int     21h
        mov     [old13], bx
        mov     [old13 + 2], es
        push    cs
        pop     es
        mov     ax, 2521h
        mov     dx, hook21
        int     21h
        mov     ax, 2513h
        mov     dx, hook13
        int     21h

        mov     [block_tail + 2], cs
        mov     [block_fcb1 + 2], cs
        mov     [block_fcb2 + 2], cs
        mov     byte [state], LOADING
        mov     ax, 4B00h
        mov     dx, child_name
        mov     bx, exec_block
        int     21h
        cli                             ; the exec keeps no register but CS:IP
        mov     byte [cs:state], IDLE
        mov     ax, cs
        mov     ss, ax
        mov     sp, stack_top
        sti
        mov     ds, ax
        mov     es, ax
        jnc     .ran
        mov     word [exit_code], 0FFFFh
.ran:
        ; Before any further INT 21h call, whose break check would take a
        ; key the child left: was it taken? Then the ring is emptied.
        push    ds
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     ax, [1Ah]
        cmp     ax, [1Ch]
        mov     [1Ah], ax
        mov     [1Ch], ax
        sti
        pop     ds
        jne     .kept
        mov     byte [taken], 1
.kept:
        cmp     word [exit_code], 0FFFFh
        je      .restore
        mov     ah, 4Dh
        int     21h
        mov     [exit_code], ax
.restore:
        push    ds
        lds     dx, [old21]
        mov     ax, 2521h
        int     21h
        pop     ds
        push    ds
        lds     dx, [old13]
        mov     ax, 2513h
        int     21h
        pop     ds
        mov     ah, 0Dh                 ; what DOS holds back goes to disk
        int     21h
        call    write_result
        mov     ah, 0Dh
        int     21h
        cmp     byte [stop], 0
        je      .return
        xor     al, al
        out     0F4h, al
        cli
        hlt
.return:
        mov     ax, 4C00h
        int     21h

fail:
        mov     dx, usage
        mov     ah, 09h
        int     21h
        cmp     byte [stop], 0
        je      .return
        mov     al, USAGE
        out     0F4h, al
        cli
        hlt
.return:
        mov     ax, 4C02h
        int     21h

; Command tail: the options, mode, n, result name, program name, the
; child's tail.
parse:
        mov     si, 81h
.option:
        call    skip_blanks
        cmp     byte [si], '/'
        jne     .mode
        mov     al, [si + 1]
        and     al, 0DFh                ; upper case
        add     si, 2
        cmp     al, 'S'
        je      .stop
        cmp     byte [si], ':'
        jne     .bad
        inc     si
        cmp     al, 'O'
        je      .output
        cmp     al, 'D'
        jne     .bad
        lodsb
        and     al, 0DFh
        mov     [drive], al
        jmp     .option
.output:
        mov     di, output_name
        call    take_word
        jc      .bad
        jmp     .option
.stop:
        mov     byte [stop], 1
        jmp     .option
.mode:
        lodsb
        mov     [mode], al
        call    skip_blanks
        xor     bx, bx
.digit:
        mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .number
        inc     si
        imul    bx, bx, 10
        movzx   ax, al
        add     bx, ax
        jmp     .digit
.number:
        mov     [target], bx
        mov     di, result_name
        call    take_word
        jc      .bad
        mov     di, child_name
        call    take_word
        jc      .bad
        mov     di, child_tail + 1
        xor     cx, cx
.tail:
        lodsb
        cmp     al, 0Dh
        je      .tail_end
        stosb
        inc     cx
        jmp     .tail
.tail_end:
        mov     al, 0Dh
        stosb
        mov     [child_tail], cl
        clc
        ret
.bad:
        stc
        ret

skip_blanks:
        cmp     byte [si], ' '
        jne     .done
        inc     si
        jmp     skip_blanks
.done:
        ret

; One blank-separated word from SI to DI as an ASCIZ text; carry when empty.
take_word:
        call    skip_blanks
        mov     bx, di
.copy:
        mov     al, [si]
        cmp     al, ' '
        jbe     .end
        mov     [di], al
        inc     si
        inc     di
        jmp     .copy
.end:
        mov     byte [di], 0
        cmp     di, bx
        je      .empty
        clc
        ret
.empty:
        stc
        ret

write_result:
        mov     di, line
        mov     si, t_calls
        mov     ax, [calls]
        call    field
        mov     si, t_reads
        mov     ax, [reads]
        call    field
        mov     si, t_writes
        mov     ax, [writes]
        call    field
        mov     si, t_read_sectors
        mov     ax, [read_sectors]
        call    field
        mov     si, t_write_sectors
        mov     ax, [write_sectors]
        call    field
        mov     si, t_exit
        movzx   ax, byte [exit_code]
        call    field
        mov     si, t_type
        movzx   ax, byte [exit_code + 1]
        call    field
        mov     si, t_injected
        movzx   ax, byte [injected]
        call    field
        mov     si, t_taken
        movzx   ax, byte [taken]
        call    field
        mov     si, t_retries
        mov     ax, [retries]
        call    field
        mov     si, t_kinds
        call    copy_text
        mov     si, kinds
        mov     cx, [kind_count]
        rep movsb
        mov     ax, 0A0Dh
        stosw
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, result_name
        int     21h
        jc      .done
        mov     bx, ax
        mov     cx, di
        sub     cx, line
        mov     dx, line
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.done:
        ret

; The text at SI, then AX in decimal, then a blank, at DI.
field:
        push    ax
        call    copy_text
        pop     ax
        mov     bx, 10
        xor     cx, cx
.divide:
        xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .divide
.digits:
        pop     ax
        add     al, '0'
        stosb
        loop    .digits
        mov     al, ' '
        stosb
        ret

copy_text:
        lodsb
        test    al, al
        jz      .done
        stosb
        jmp     copy_text
.done:
        ret

; INT 21h: the child's calls are counted; before the nth one, the break key.
hook21:
        cmp     byte [cs:state], RUNNING
        je      .count
        cmp     byte [cs:state], LOADING
        jne     .chain
        cmp     ax, 4B00h               ; the launcher's own exec call
        je      .chain
        mov     byte [cs:state], RUNNING
.count:
        inc     word [cs:calls]
        cmp     byte [cs:mode], 'B'
        jne     .chain
        push    ax
        mov     ax, [cs:calls]
        cmp     ax, [cs:target]
        pop     ax
        jne     .chain
        push    ds
        push    bx
        push    ax
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     bx, [1Ch]
        mov     word [bx], 2E03h        ; Ctrl-C: scan code 2Eh, character 03h
        add     bx, 2
        cmp     bx, 3Eh
        jb      .in_ring
        mov     bx, 1Eh
.in_ring:
        mov     [1Ch], bx
        sti
        mov     byte [cs:injected], 1
        pop     ax
        pop     bx
        pop     ds
.chain:
        jmp     far [cs:old21]

; INT 13h: the child's read and write requests are counted and logged; the
; nth one fails (with its retries) or stops the machine.
hook13:
        cmp     byte [cs:state], RUNNING
        jne     .chain
        cmp     dl, DATA_DRIVE
        jne     .chain
        cmp     ah, 02h
        je      .read
        cmp     ah, 42h
        je      .read
        cmp     ah, 03h
        je      .write
        cmp     ah, 43h
        je      .write
.chain:
        jmp     far [cs:old13]

.read:
        call    is_retry
        je      .fail_again
        inc     word [cs:reads]
        push    bx
        mov     bx, read_sectors
        call    add_sectors
        pop     bx
        push    ax
        mov     al, 'R'
        call    log_kind
        pop     ax
        jmp     .request
.write:
        call    is_retry
        je      .fail_again
        inc     word [cs:writes]
        push    bx
        mov     bx, write_sectors
        call    add_sectors
        pop     bx
        push    ax
        mov     al, 'W'
        call    log_kind
        pop     ax
        cmp     byte [cs:mode], 'C'
        jne     .request
        push    ax
        mov     ax, [cs:writes]
        cmp     ax, [cs:target]
        pop     ax
        jne     .request
        mov     al, CUT
        out     0F4h, al
        cli
        hlt
.request:
        cmp     byte [cs:mode], 'E'
        jne     .chain
        push    ax
        mov     ax, [cs:reads]
        add     ax, [cs:writes]
        cmp     ax, [cs:target]
        pop     ax
        jne     .chain
        mov     [cs:failed_ax], ax
        mov     [cs:failed_bx], bx
        mov     [cs:failed_cx], cx
        mov     [cs:failed_dx], dx
        mov     [cs:failed_es], es
        mov     byte [cs:failing], 1
        mov     byte [cs:injected], 1
        jmp     .fail
.fail_again:
        inc     word [cs:retries]
.fail:
        mov     ax, FAILED << 8         ; no sector moved
        push    bp
        mov     bp, sp
        or      byte [bp + 6], 1        ; carry in the flags the IRET takes back
        pop     bp
        iret

; ZF set when the request repeats the failed one exactly; any other request
; ends the failing.
is_retry:
        cmp     byte [cs:failing], 0
        je      .other
        cmp     ax, [cs:failed_ax]
        jne     .new
        cmp     bx, [cs:failed_bx]
        jne     .new
        cmp     cx, [cs:failed_cx]
        jne     .new
        cmp     dx, [cs:failed_dx]
        jne     .new
        push    ax
        mov     ax, es
        cmp     ax, [cs:failed_es]
        pop     ax
        jne     .new
        ret
.new:
        mov     byte [cs:failing], 0
.other:
        cmp     sp, 0                   ; SP is never 0 here: ZF clear
        ret

; Adds the request's sector count to the word at CS:BX: AL for the CHS
; requests, the packet's count at DS:SI+2 for the extended ones.
add_sectors:
        push    ax
        test    ah, 40h
        jz      .chs
        mov     al, [si + 2]
.chs:
        xor     ah, ah
        add     [cs:bx], ax
        pop     ax
        ret

log_kind:
        push    bx
        mov     bx, [cs:kind_count]
        cmp     bx, KINDS
        jae     .full
        mov     [cs:kinds + bx], al
        inc     word [cs:kind_count]
.full:
        pop     bx
        ret

usage   db      "INJECT [/D:drive] [/O:file] [/S] mode n result program [arguments]", 0Dh, 0Ah, "$"
t_calls db      "calls=", 0
t_reads db      "reads=", 0
t_writes db     "writes=", 0
t_read_sectors db "rsectors=", 0
t_write_sectors db "wsectors=", 0
t_exit  db      "exit=", 0
t_type  db      "type=", 0
t_injected db   "injected=", 0
t_taken db      "taken=", 0
t_retries db    "retries=", 0
t_kinds db      "kinds=", 0

state   db      IDLE
drive   db      0
stop    db      0
mode    db      '-'
injected db     0
taken   db      0
failing db      0
target  dw      0
calls   dw      0
reads   dw      0
writes  dw      0
retries dw      0
read_sectors dw 0
write_sectors dw 0
kind_count dw   0
exit_code dw    0
old21   dd      0
old13   dd      0
failed_ax dw    0
failed_bx dw    0
failed_cx dw    0
failed_dx dw    0
failed_es dw    0

exec_block:
        dw      0                       ; the launcher's environment
block_tail:
        dw      child_tail, 0
block_fcb1:
        dw      5Ch, 0
block_fcb2:
        dw      6Ch, 0

child_tail times 128 db 0
child_name times 80 db 0
result_name times 80 db 0
output_name times 80 db 0
kinds   times KINDS db 0
line    times 400 db 0

        align   2
        times   512 db 0
stack_top:
program_end:
