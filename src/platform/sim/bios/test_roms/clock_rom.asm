; A small 64 KB BIOS ROM image for the tests of the ROM loader and the ROM
; clock: its INT 1Ah entry at F000:FE6E takes one of the forms the loader
; tells apart, chosen with -D:
;   PRIVATE  compares AH with B1h, pushes the handler's address and jumps to
;            common code that loads DS and reads a stack pointer variable
;            (EF80:0900, linear F0100h); it halts when the pointer is 0, as
;            a handler whose POST never ran would crash. Its 04h answers
;            the century from a RAM copy at EF80:0A00 (F0200h), its 05h sets
;            that copy only; 02h reads the chip.
;   CALLER   compares AH with B1h and handles 02h and 04h on the caller's
;            stack, reading the chip.
;   ROMWRITE writes into its own image.
;   LOOPS    never returns.
;   FAULTS   divides by zero.
;   BLANK    all FFh (no code at the entry).
bits 16
org 0

%ifdef BLANK
    times 0x10000 db 0xFF
%else

%macro CMOS_READ 1
    mov al, %1
    out 0x70, al
    in al, 0x71
%endmacro

%ifdef PRIVATE
pci:
    iret
entry_common:
    cli
    cld
    push ds
    push eax
    mov eax, 0xEF80
    mov ds, ax
    mov eax, [0x0900]
    test eax, eax
    jnz .ready
    hlt
.ready:
    pop eax
    pop ds
    ret                  ; to the handler, whose address was pushed
handler:
    add sp, 2            ; the high word of that address
    push ds
    push bx
    mov bx, 0xEF80
    mov ds, bx
    cmp ah, 0x04
    je .date
    cmp ah, 0x05
    je .set_date
    cmp ah, 0x02
    je .time
    stc
    jmp .done
.date:
    mov ch, [0x0A00]
    CMOS_READ 0x09
    mov cl, al
    CMOS_READ 0x08
    mov dh, al
    CMOS_READ 0x07
    mov dl, al
    jmp .ok
.set_date:
    mov [0x0A00], ch
    jmp .ok
.time:
    CMOS_READ 0x04
    mov ch, al
    CMOS_READ 0x02
    mov cl, al
    CMOS_READ 0x00
    mov dh, al
    xor dl, dl
.ok:
    xor ah, ah
    clc
.done:
    pop bx
    pop ds
    retf 2
%endif

%ifdef CALLER
caller_handler:
    cmp ah, 0x04
    je .date
    cmp ah, 0x02
    je .time
    stc
    retf 2
.date:
    CMOS_READ 0x32
    mov ch, al
    CMOS_READ 0x09
    mov cl, al
    CMOS_READ 0x08
    mov dh, al
    CMOS_READ 0x07
    mov dl, al
    jmp .ok
.time:
    CMOS_READ 0x04
    mov ch, al
    CMOS_READ 0x02
    mov cl, al
    CMOS_READ 0x00
    mov dh, al
    xor dl, dl
.ok:
    xor ah, ah
    clc
    retf 2
%endif

    times 0xFE6E - ($ - $$) db 0
entry:
%ifdef PRIVATE
    cmp ah, 0xB1
    jz near pci
    push dword handler
    jmp near entry_common
%elifdef CALLER
    cmp ah, 0xB1
    jnz caller_handler
    iret
%elifdef ROMWRITE
    mov byte [cs:0x1234], 0x55
    iret
%elifdef LOOPS
.again:
    jmp .again
%elifdef FAULTS
    xor bx, bx
    div bl
    iret
%endif
    times 0xFFF0 - ($ - $$) db 0
    jmp 0xF000:0xE05B
    times 0x10000 - ($ - $$) db 0
%endif
