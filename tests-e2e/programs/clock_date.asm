; A small DOS clock utility for the end-to-end tests: prints the date DOS
; keeps (INT 21h 2Ah) and the year the CMOS chip holds (century register 32h
; and year register 09h, read through ports 70h/71h), then ends with the day
; of the month as its error level.
        cpu 186
        org 100h

start:
        mov ah, 2Ah
        int 21h                 ; CX year, DH month, DL day
        mov [day], dl
        mov [month], dh
        mov ax, cx
        mov di, dos_year
        call decimal4
        mov al, [month]
        mov di, dos_month
        call decimal2
        mov al, [day]
        mov di, dos_day
        call decimal2

        mov al, 32h             ; the century register
        out 70h, al
        in al, 71h
        mov di, cmos_century
        call bcd2
        mov al, 09h             ; the year register
        out 70h, al
        in al, 71h
        mov di, cmos_year
        call bcd2

        mov ah, 09h
        mov dx, report
        int 21h
        mov ah, 4Ch
        mov al, [day]
        int 21h

; AX as four decimal digits at DI.
decimal4:
        mov bx, 10
        mov cx, 4
        add di, 3
.digit:
        xor dx, dx
        div bx
        add dl, '0'
        mov [di], dl
        dec di
        loop .digit
        ret

; AL (below 100) as two decimal digits at DI.
decimal2:
        xor ah, ah
        mov bl, 10
        div bl                  ; AL tens, AH ones
        add ax, 3030h
        mov [di], al
        mov [di+1], ah
        ret

; AL, two BCD digits, at DI.
bcd2:
        mov ah, al
        shr ah, 4
        and al, 0Fh
        add ax, 3030h
        mov [di], ah
        mov [di+1], al
        ret

report:
        db 'DOS date '
dos_year:
        db '0000-'
dos_month:
        db '00-'
dos_day:
        db '00', 13, 10
        db 'CMOS year '
cmos_century:
        db '00'
cmos_year:
        db '00', 13, 10, '$'
day:    db 0
month:  db 0
