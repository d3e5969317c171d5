; The clock probe: a real-mode program that works the PC's clock chip and the
; BIOS clock services through a fixed sequence and prints what it saw, one
; line per observation, in the trace format the trace comparer reads.
;
; One source, two forms:
;   -DBOOT  a 1.44 MB boot diskette image; prints to COM1 (3F8h) and ends
;           through the debug-exit port F4h
;   (none)  a .COM program; writes each line to standard output and to the
;           file CLKPROBE.TXT in the current directory (INT 21h 3Ch, 40h),
;           lines ended by CR LF as DOS text files are, and ends with
;           function 4Ch
;
; Every wait is timed by channel 2 of the interval timer, polled (10 ms per
; step); no wait depends on the BIOS tick count or on an interrupt.
;
; Trace lines:
;   H probe 1                   header
;   # name                      a section starts
;   R 00=.. 02=.. ... 32=..     chip registers, read after bit 7 of A read 0
;   1Axx CF=c AX= CX= DX=       one INT 1Ah call (CF set on entry)
;   Pnn fields | 1A04 | 1A02 | 1A00   one poll, every 0.25 s
;   UIP clocks=N during=S after=S     timer clocks from rise to fall of UIP
;   PH kind steps=N from=S to=S       10 ms steps from a write to the next
;                                     change of the seconds register
;   C ...                       register C
;   E                           the end
; Every number is hexadecimal.

        cpu     386
        bits    16

%ifdef BOOT
        org     7C00h
%else
        org     100h
%endif

RTC_INDEX       equ     70h
RTC_DATA        equ     71h
TIMER2          equ     42h
TIMER_CONTROL   equ     43h
SYSTEM_CONTROL  equ     61h
COM1            equ     3F8h
DEBUG_EXIT      equ     0F4h
STANDARD_OUTPUT equ     1
LINE_BYTES      equ     254             ; a full line buffer is written out

REG_SECONDS     equ     00h
REG_SEC_ALARM   equ     01h
REG_MINUTES     equ     02h
REG_MIN_ALARM   equ     03h
REG_HOURS       equ     04h
REG_HOUR_ALARM  equ     05h
REG_DOW         equ     06h
REG_DAY         equ     07h
REG_MONTH       equ     08h
REG_YEAR        equ     09h
REG_A           equ     0Ah
REG_B           equ     0Bh
REG_C           equ     0Ch
REG_CENTURY     equ     32h

UIP_BIT         equ     80h

; Waits, in 10 ms steps.
%ifndef HOLD_STEPS
HOLD_STEPS      equ     100             ; set-cmos-y2k: SET held between two reads
%endif
%ifndef PHASE_GAP_STEPS
PHASE_GAP_STEPS equ     50              ; phase: between two measurements
%endif
%ifndef MIDNIGHT_STEPS
MIDNIGHT_STEPS  equ     230             ; binary and 12-hour modes: across midnight
%endif
%ifndef CENTURY_STEPS
CENTURY_STEPS   equ     300             ; century-05: after the 05h call
%endif
%ifndef ALARM_STEPS
ALARM_STEPS     equ     300             ; alarm: for an alarm 2 s ahead
%endif
%ifndef SET_YEAR_GAP
SET_YEAR_GAP    equ     0               ; set-year: before it
%endif
%ifndef SET_HOLD_STEPS
SET_HOLD_STEPS  equ     200             ; set-hold: SET held
%endif
%ifndef SET_HOLD_BEFORE
SET_HOLD_BEFORE equ     100             ; set-hold: before SET
%endif
%ifndef TICK_GAP_STEPS
TICK_GAP_STEPS  equ     650             ; two-midnights: between the two midnights
%endif
%ifndef AFTER_TICK_STEPS
AFTER_TICK_STEPS equ    255             ; two-midnights: after the second
%endif
STEPS_PER_POLL  equ     25              ; 0.25 s
MAX_PHASE_STEPS equ     0FFh

; ---------------------------------------------------------------------------
; Macros

; Starts a section: "# name".
%macro SECTION 1
        mov     si, %%name
        call    print_section
        jmp     %%past
%%name: db      %1, 0
%%past:
%endmacro

; Writes chip register %1 = %2.
%macro RTCW 2
        mov     ax, ((%2) << 8) | (%1)
        call    rtc_write
%endmacro

; One INT 1Ah call with AH=%1, CX=%2, DX=%3, shown on a line of its own.
%macro SHOW1A 1-3 0, 0
        mov     ah, %1
        mov     cx, %2
        mov     dx, %3
        call    show_1a_line
%endmacro

; Waits %1 steps of 10 ms.
%macro WAIT10 1
        mov     cx, %1
        call    wait_steps
%endmacro

; Sets the whole clock with SET held: %1..%8 = seconds, minutes, hours, day
; of week, day, month, year, century; register B %9 while held, %10 after.
%macro SETCLOCK 10
        RTCW    REG_B, %9
        RTCW    REG_SECONDS, %1
        RTCW    REG_MINUTES, %2
        RTCW    REG_HOURS, %3
        RTCW    REG_DOW, %4
        RTCW    REG_DAY, %5
        RTCW    REG_MONTH, %6
        RTCW    REG_YEAR, %7
        RTCW    REG_CENTURY, %8
        RTCW    REG_B, %10
%endmacro

; ---------------------------------------------------------------------------
; Start

start:
%ifdef BOOT
        jmp     0:boot_entry
boot_entry:
        cli
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, 7C00h
        sti
        cld
        mov     [boot_drive], dl
        ; The rest of the program follows the boot sector on the diskette.
        mov     si, REST_SECTORS
        mov     bx, rest
        mov     cx, 0002h               ; cylinder 0, sector 2
        xor     dh, dh                  ; head 0
.load:
        test    si, si
        jz      .loaded
        mov     di, 3                   ; tries
.try:
        mov     ax, 0201h
        mov     dl, [boot_drive]
        push    bx
        push    cx
        push    dx
        int     13h
        pop     dx
        pop     cx
        pop     bx
        jnc     .read
        dec     di
        jnz     .try
        jmp     finish
.read:
        add     bx, 512
        dec     si
        inc     cl
        cmp     cl, 19
        jb      .load
        mov     cl, 1
        inc     dh
        cmp     dh, 2
        jb      .load
        xor     dh, dh
        inc     ch
        jmp     .load
.loaded:
        jmp     main

boot_drive:     db      0

        times   510 - ($ - $$) db 0
        dw      0AA55h
rest:
%endif

main:
        cld
%ifndef BOOT
        ; The trace file; without it the trace goes to standard output only.
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, trace_name
        int     21h
        jc      .no_file
        mov     [trace_handle], ax
.no_file:
%endif
        mov     si, header
        call    print
        call    timer_init

; --- boot -------------------------------------------------------------------
        SECTION "boot"
        call    show_registers
        SHOW1A  00h
        SHOW1A  02h
        SHOW1A  04h

; --- set-bios-y2k -----------------------------------------------------------
        SECTION "set-bios-y2k"
        SHOW1A  03h, 2359h, 5800h
        SHOW1A  05h, 1999h, 1231h
        SHOW1A  01h, 0018h, 008Bh
        RTCW    REG_DOW, 06h
        call    show_registers
        mov     cx, 24
        call    polls

; --- set-cmos-y2k -----------------------------------------------------------
        SECTION "set-cmos-y2k"
        SETCLOCK 58h, 59h, 23h, 06h, 31h, 12h, 99h, 19h, 82h, 82h
        call    show_registers
        WAIT10  HOLD_STEPS
        call    show_registers
        SHOW1A  01h, 0018h, 008Bh
        RTCW    REG_B, 02h
        call    show_registers
        mov     cx, 24
        call    polls

; --- set-bios-leap ----------------------------------------------------------
        SECTION "set-bios-leap"
        SHOW1A  03h, 2359h, 5800h
        SHOW1A  05h, 2000h, 0228h
        SHOW1A  01h, 0018h, 008Bh
        RTCW    REG_DOW, 02h
        call    show_registers
        mov     cx, 16
        call    polls

; --- set-cmos-leap ----------------------------------------------------------
        SECTION "set-cmos-leap"
        SETCLOCK 58h, 59h, 23h, 03h, 29h, 02h, 00h, 20h, 82h, 02h
        SHOW1A  01h, 0018h, 008Bh
        call    show_registers
        mov     cx, 16
        call    polls

; --- set-cmos-1900 ----------------------------------------------------------
        SECTION "set-cmos-1900"
        SETCLOCK 58h, 59h, 23h, 04h, 28h, 02h, 00h, 19h, 82h, 02h
        call    show_registers
        mov     cx, 12
        call    polls

; --- set-cmos-2001 ----------------------------------------------------------
        SECTION "set-cmos-2001"
        SETCLOCK 58h, 59h, 23h, 04h, 28h, 02h, 01h, 20h, 82h, 02h
        call    show_registers
        mov     cx, 12
        call    polls

; --- dow-kept ---------------------------------------------------------------
        SECTION "dow-kept"
        SETCLOCK 58h, 59h, 23h, 05h, 15h, 06h, 00h, 20h, 82h, 02h
        call    show_registers
        mov     cx, 12
        call    polls

; --- uip --------------------------------------------------------------------
        SECTION "uip"
        call    uip_width
        call    uip_width
        call    uip_width

; --- phase ------------------------------------------------------------------
        SECTION "phase"
        call    wait_uip_low
        RTCW    REG_SECONDS, 10h
        mov     bl, 10h
        mov     si, ph_direct
        call    phase_steps

        WAIT10  PHASE_GAP_STEPS
        call    wait_uip_low
        RTCW    REG_B, 82h
        RTCW    REG_SECONDS, 20h
        RTCW    REG_B, 02h
        mov     bl, 20h
        mov     si, ph_set
        call    phase_steps

        RTCW    REG_A, 76h
        RTCW    REG_SECONDS, 30h
        RTCW    REG_A, 26h
        mov     bl, 30h
        mov     si, ph_divider
        call    phase_steps

; --- binary-24h -------------------------------------------------------------
        SECTION "binary-24h"
        SETCLOCK 3Ah, 3Bh, 17h, 06h, 1Fh, 0Ch, 63h, 13h, 86h, 06h
        call    show_registers
        WAIT10  MIDNIGHT_STEPS
        call    show_registers

; --- bcd-12h ----------------------------------------------------------------
        SECTION "bcd-12h"
        SETCLOCK 58h, 59h, 91h, 06h, 31h, 12h, 99h, 19h, 80h, 00h
        call    show_registers
        WAIT10  MIDNIGHT_STEPS
        call    show_registers
        RTCW    REG_B, 80h
        RTCW    REG_SECONDS, 58h
        RTCW    REG_MINUTES, 59h
        RTCW    REG_HOURS, 11h
        RTCW    REG_B, 00h
        WAIT10  MIDNIGHT_STEPS
        call    show_registers

; --- binary-12h -------------------------------------------------------------
        SECTION "binary-12h"
        SETCLOCK 3Ah, 3Bh, 8Bh, 06h, 1Fh, 0Ch, 63h, 13h, 84h, 04h
        call    show_registers
        WAIT10  MIDNIGHT_STEPS
        call    show_registers
        ; Back to BCD and 24 hours: 2000-01-01 12:00:00.
        SETCLOCK 00h, 00h, 12h, 07h, 01h, 01h, 00h, 20h, 82h, 02h

; --- alarm ------------------------------------------------------------------
        SECTION "alarm"
        call    wait_uip_low
        mov     al, REG_SECONDS
        call    rtc_read
        add     al, 2
        daa
        cmp     al, 60h
        jb      .alarm_set
        sub     al, 60h
        das
.alarm_set:
        mov     ah, al
        mov     al, REG_SEC_ALARM
        call    rtc_write
        RTCW    REG_MIN_ALARM, 0C0h
        RTCW    REG_HOUR_ALARM, 0C0h
        mov     al, REG_C
        call    rtc_read
        WAIT10  ALARM_STEPS
        mov     si, c_plain
        call    show_c
        RTCW    REG_SEC_ALARM, 00h
        RTCW    REG_MIN_ALARM, 00h
        RTCW    REG_HOUR_ALARM, 00h

; --- periodic ---------------------------------------------------------------
        SECTION "periodic"
        ; PIE off for 1.1 s: an update and two periodic edges fall in it.
        ; PIE on for 0.6 s from just after an update: an edge, no update.
        cli
        RTCW    REG_A, 2Fh
        RTCW    REG_B, 02h
        mov     al, REG_C
        call    rtc_read
        WAIT10  110
        mov     si, c_pie0
        call    show_c
        RTCW    REG_B, 42h
        call    wait_update_end
        mov     al, REG_C
        call    rtc_read
        WAIT10  60
        mov     si, c_pie1
        call    show_c
        RTCW    REG_B, 02h
        RTCW    REG_A, 26h
        sti

; --- set-year ---------------------------------------------------------------
        SECTION "set-year"
        WAIT10  SET_YEAR_GAP
        RTCW    REG_A, 76h
        RTCW    REG_SECONDS, 58h
        RTCW    REG_MINUTES, 04h
        RTCW    REG_HOURS, 02h
        RTCW    REG_DOW, 04h
        RTCW    REG_DAY, 02h
        RTCW    REG_MONTH, 02h
        RTCW    REG_YEAR, 11h
        RTCW    REG_A, 26h
        call    show_registers
        RTCW    REG_A, 76h
        RTCW    REG_YEAR, 80h
        RTCW    REG_DOW, 06h
        RTCW    REG_A, 26h
        call    show_registers
        RTCW    REG_A, 76h
        RTCW    REG_DOW, 07h
        RTCW    REG_CENTURY, 19h
        RTCW    REG_A, 26h
        call    show_registers

; --- century-05 -------------------------------------------------------------
        SECTION "century-05"
        SHOW1A  05h, 1999h, 1231h
        RTCW    REG_DOW, 06h
        call    show_registers
        SHOW1A  04h
        SHOW1A  05h, 2000h, 0101h
        RTCW    REG_DOW, 02h
        WAIT10  CENTURY_STEPS
        call    show_registers
        SHOW1A  04h

; --- divider-off ------------------------------------------------------------
        SECTION "divider-off"
        RTCW    REG_CENTURY, 20h
        RTCW    REG_DOW, 07h
        RTCW    REG_A, 06h
        call    show_registers
        WAIT10  200
        call    show_registers
        SHOW1A  02h
        SHOW1A  04h
        RTCW    REG_A, 76h
        call    show_registers
        SHOW1A  02h
        SHOW1A  03h, 1200h, 0000h
        call    show_registers
        RTCW    REG_A, 26h
        call    show_registers

; --- set-hold ---------------------------------------------------------------
        SECTION "set-hold"
        WAIT10  SET_HOLD_BEFORE
        RTCW    REG_B, 82h
        WAIT10  SET_HOLD_STEPS
        call    show_registers
        RTCW    REG_B, 02h
        call    show_registers

; --- two-midnights ----------------------------------------------------------
        SECTION "two-midnights"
        SHOW1A  00h
        call    last_tick_of_day
        WAIT10  TICK_GAP_STEPS
        call    last_tick_of_day
        WAIT10  AFTER_TICK_STEPS
        SHOW1A  00h
        SHOW1A  00h

; --- end --------------------------------------------------------------------
        SECTION "end"
        call    show_registers
        mov     si, end_line
        call    print

finish:
%ifdef BOOT
        xor     al, al
        out     DEBUG_EXIT, al
.halt:
        cli
        hlt
        jmp     .halt
%else
        mov     bx, [trace_handle]
        test    bx, bx
        jz      .closed
        mov     ah, 3Eh
        int     21h
.closed:
        mov     ax, 4C00h
        int     21h
%endif

; ---------------------------------------------------------------------------
; Output

; Prints the character in AL ("\n" ends a line).
putc:
        pusha
%ifdef BOOT
        mov     ah, al
        mov     dx, COM1 + 5
        mov     cx, 0FFFFh
.wait:
        in      al, dx
        test    al, 20h
        jnz     .ready
        loop    .wait
.ready:
        mov     al, ah
        mov     dx, COM1
        out     dx, al
%else
        ; Kept in the line buffer; a line's end writes the line out.
        mov     bx, [line_length]
        cmp     al, 10
        jne     .keep
        mov     byte [line_buffer + bx], 13
        inc     bx
.keep:
        mov     [line_buffer + bx], al
        inc     bx
        mov     [line_length], bx
        cmp     al, 10
        je      .write
        cmp     bx, LINE_BYTES
        jb      .kept
.write:
        call    write_line
.kept:
%endif
        popa
        ret

%ifndef BOOT
; Writes the line buffer to standard output and to the trace file, and
; empties it.
write_line:
        mov     bx, STANDARD_OUTPUT
        call    write_buffer
        mov     bx, [trace_handle]
        test    bx, bx
        jz      .done
        call    write_buffer
.done:
        mov     word [line_length], 0
        ret

; The line buffer to handle BX.
write_buffer:
        mov     ah, 40h
        mov     cx, [line_length]
        mov     dx, line_buffer
        int     21h
        ret
%endif

; Prints the zero-ended text at SI.
print:
        push    ax
        push    si
.next:
        lodsb
        test    al, al
        jz      .done
        call    putc
        jmp     .next
.done:
        pop     si
        pop     ax
        ret

; "# " + the text at SI + end of line.
print_section:
        push    ax
        mov     al, '#'
        call    putc
        mov     al, ' '
        call    putc
        call    print
        mov     al, 10
        call    putc
        pop     ax
        ret

; Prints AL as two hexadecimal digits.
hex2:
        push    ax
        push    ax
        shr     al, 4
        call    hex_digit
        pop     ax
        and     al, 0Fh
        call    hex_digit
        pop     ax
        ret

hex_digit:
        add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 'A' - '9' - 1
.out:
        jmp     putc

; Prints AX as four hexadecimal digits.
hex4:
        xchg    al, ah
        call    hex2
        xchg    al, ah
        jmp     hex2

newline:
        push    ax
        mov     al, 10
        call    putc
        pop     ax
        ret

space:
        push    ax
        mov     al, ' '
        call    putc
        pop     ax
        ret

; ---------------------------------------------------------------------------
; The chip

; AL = chip register AL.
rtc_read:
        out     RTC_INDEX, al
        in      al, RTC_DATA
        ret

; Chip register AL = AH.
rtc_write:
        out     RTC_INDEX, al
        mov     al, ah
        out     RTC_DATA, al
        ret

; Returns when bit 7 of register A equals AH (00h or 80h), or after about
; four million reads.
wait_uip_is:
        push    cx
        push    di
        mov     di, 64
.outer:
        mov     cx, 0FFFFh
.inner:
        mov     al, REG_A
        call    rtc_read
        and     al, UIP_BIT
        cmp     al, ah
        je      .done
        loop    .inner
        dec     di
        jnz     .outer
.done:
        pop     di
        pop     cx
        ret

wait_uip_low:
        push    ax
        xor     ah, ah
        call    wait_uip_is
        pop     ax
        ret

; Returns just after an update: when bit 7 of register A has risen and
; fallen again.
wait_update_end:
        push    ax
        call    wait_uip_low
        mov     ah, UIP_BIT
        call    wait_uip_is
        xor     ah, ah
        call    wait_uip_is
        pop     ax
        ret

; The register fields "00=.. 02=.. ... 32=..", read after bit 7 of A read 0.
print_fields:
        pusha
        call    wait_uip_low
        mov     si, shown_registers
        xor     bx, bx
.next:
        lodsb
        cmp     al, 0FFh
        je      .done
        test    bx, bx
        jz      .first
        call    space
.first:
        inc     bx
        mov     ah, al
        call    hex2
        mov     al, '='
        call    putc
        mov     al, ah
        call    rtc_read
        call    hex2
        jmp     .next
.done:
        popa
        ret

; "R " + the fields + end of line.
show_registers:
        push    ax
        mov     al, 'R'
        call    putc
        call    space
        call    print_fields
        call    newline
        pop     ax
        ret

; Register C read, shown as "C " + the text at SI + its value.
show_c:
        push    ax
        mov     al, 'C'
        call    putc
        call    space
        call    print
        mov     al, REG_C
        call    rtc_read
        call    hex2
        call    newline
        pop     ax
        ret

; ---------------------------------------------------------------------------
; INT 1Ah

; One INT 1Ah call with AH, CX, DX as given (AL = 0, CF set), shown as
; "1Axx CF=c AX=.... CX=.... DX=....".
show_1a:
        pusha
        mov     [call_function], ah
        xor     al, al
        xor     bx, bx
        stc
        int     1Ah
        mov     [call_ax], ax
        mov     [call_cx], cx
        mov     [call_dx], dx
        mov     byte [call_cf], '0'
        jnc     .shown
        mov     byte [call_cf], '1'
.shown:
        mov     al, '1'
        call    putc
        mov     al, 'A'
        call    putc
        mov     al, [call_function]
        call    hex2
        mov     si, text_cf
        call    print
        mov     al, [call_cf]
        call    putc
        mov     si, text_ax
        call    print
        mov     ax, [call_ax]
        call    hex4
        mov     si, text_cx
        call    print
        mov     ax, [call_cx]
        call    hex4
        mov     si, text_dx
        call    print
        mov     ax, [call_dx]
        call    hex4
        popa
        ret

show_1a_line:
        call    show_1a
        jmp     newline

; CX polls: "Pnn fields | 1A04 ... | 1A02 ... | 1A00 ...", one every 0.25 s.
polls:
        pusha
        mov     [polls_left], cx
        mov     byte [poll_number], 0
.next:
        mov     al, 'P'
        call    putc
        mov     al, [poll_number]
        call    hex2
        call    space
        call    print_fields
        mov     si, text_bar
        call    print
        mov     ah, 04h
        xor     cx, cx
        xor     dx, dx
        call    show_1a
        mov     si, text_bar
        call    print
        mov     ah, 02h
        xor     cx, cx
        xor     dx, dx
        call    show_1a
        mov     si, text_bar
        call    print
        mov     ah, 00h
        xor     cx, cx
        xor     dx, dx
        call    show_1a
        call    newline
        mov     cx, STEPS_PER_POLL
        call    wait_steps
        inc     byte [poll_number]
        dec     word [polls_left]
        jnz     .next
        popa
        ret

; The BIOS tick count set to the day's last tick (1800AFh) in the data area.
last_tick_of_day:
        push    ds
        push    ax
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     word [6Ch], 00AFh
        mov     word [6Eh], 0018h
        sti
        pop     ax
        pop     ds
        ret

; ---------------------------------------------------------------------------
; The interval timer, channel 2

; Gate on, speaker off.
timer_init:
        push    ax
        in      al, SYSTEM_CONTROL
        and     al, 0FCh
        or      al, 01h
        out     SYSTEM_CONTROL, al
        pop     ax
        ret

; Waits 10 ms: channel 2 in mode 0 with 11932 clocks, until its output rises.
wait_step:
        push    ax
        push    cx
        push    di
        mov     al, 0B0h
        out     TIMER_CONTROL, al
        mov     al, 11932 & 0FFh
        out     TIMER2, al
        mov     al, 11932 >> 8
        out     TIMER2, al
        mov     di, 16
.outer:
        mov     cx, 0FFFFh
.inner:
        in      al, SYSTEM_CONTROL
        test    al, 20h
        jnz     .done
        loop    .inner
        dec     di
        jnz     .outer
.done:
        pop     di
        pop     cx
        pop     ax
        ret

; Waits CX steps of 10 ms.
wait_steps:
        jcxz    .done
.next:
        call    wait_step
        loop    .next
.done:
        ret

; Channel 2 counting down freely from 0 (65536 clocks a round).
timer_free_run:
        push    ax
        mov     al, 0B0h
        out     TIMER_CONTROL, al
        xor     al, al
        out     TIMER2, al
        out     TIMER2, al
        pop     ax
        ret

; AX = channel 2's count, latched.
timer_count:
        mov     al, 80h
        out     TIMER_CONTROL, al
        in      al, TIMER2
        mov     ah, al
        in      al, TIMER2
        xchg    al, ah
        ret

; "UIP clocks=N during=S after=S": the timer clocks from the rise of bit 7
; of register A to its fall, with the seconds register read in between and
; after.
uip_width:
        pusha
        call    timer_free_run
        call    wait_uip_low
        mov     ah, UIP_BIT
        call    wait_uip_is
        call    timer_count
        mov     bx, ax
        mov     al, REG_SECONDS
        call    rtc_read
        mov     [uip_during], al
        xor     ah, ah
        call    wait_uip_is
        call    timer_count
        sub     bx, ax
        mov     al, REG_SECONDS
        call    rtc_read
        mov     [uip_after], al
        mov     si, text_uip
        call    print
        mov     ax, bx
        call    hex4
        mov     si, text_during
        call    print
        mov     al, [uip_during]
        call    hex2
        mov     si, text_after
        call    print
        mov     al, [uip_after]
        call    hex2
        call    newline
        popa
        ret

; "PH <text at SI> steps=N from=BL to=S": 10 ms steps until the seconds
; register differs from BL.
phase_steps:
        pusha
        xor     dx, dx
.step:
        call    wait_step
        inc     dx
        call    wait_uip_low
        mov     al, REG_SECONDS
        call    rtc_read
        cmp     al, bl
        jne     .changed
        cmp     dx, MAX_PHASE_STEPS
        jb      .step
.changed:
        mov     bh, al
        mov     al, 'P'
        call    putc
        mov     al, 'H'
        call    putc
        call    space
        call    print
        mov     si, text_steps
        call    print
        mov     al, dl
        call    hex2
        mov     si, text_from
        call    print
        mov     al, bl
        call    hex2
        mov     si, text_to
        call    print
        mov     al, bh
        call    hex2
        call    newline
        popa
        ret

; ---------------------------------------------------------------------------
; Data

header:         db      "H probe 1", 10, 0
end_line:       db      "E", 10, 0
shown_registers: db     00h, 02h, 04h, 06h, 07h, 08h, 09h, 0Ah, 0Bh, 0Ch, 0Dh, 32h, 0FFh
text_cf:        db      " CF=", 0
text_ax:        db      " AX=", 0
text_cx:        db      " CX=", 0
text_dx:        db      " DX=", 0
text_bar:       db      " | ", 0
text_uip:       db      "UIP clocks=", 0
text_during:    db      " during=", 0
text_after:     db      " after=", 0
text_steps:     db      " steps=", 0
text_from:      db      " from=", 0
text_to:        db      " to=", 0
ph_direct:      db      "direct", 0
ph_set:         db      "set", 0
ph_divider:     db      "divider", 0
c_plain:        db      0
c_pie0:         db      "pie0 ", 0
c_pie1:         db      "pie1 ", 0

call_function:  db      0
call_cf:        db      0
call_ax:        dw      0
call_cx:        dw      0
call_dx:        dw      0
polls_left:     dw      0
poll_number:    db      0
uip_during:     db      0
uip_after:      db      0

%ifndef BOOT
trace_name:     db      "CLKPROBE.TXT", 0
trace_handle:   dw      0               ; 0: no trace file
line_length:    dw      0
line_buffer:    times LINE_BYTES + 2 db 0
%endif

program_end:

%ifdef BOOT
REST_SECTORS    equ     (program_end - rest + 511) / 512
        times   1474560 - ($ - $$) db 0
%endif
