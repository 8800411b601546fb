; An M1A dot-matrix board test program: answers each serial byte with the byte plus one, and
; writes 245-byte frames (block 6) whose bytes all hold the frame's number, committing each.
        .org 0
        ljmp start
        .org 0x30
start:  mov sp, #0x60
        mov tmod, #0x20         ; timer 1 auto-reload: the serial clock
        mov th1, #0xFD
        mov tl1, #0xFD
        setb tr1
        mov scon, #0x50         ; mode 1, receiver on
        mov r7, #1              ; frame number
frame:  mov p1, #0xC0           ; block 6 select with bit 4: commit and rewind
        mov p3, #0x14
        mov p3, #0x00
        mov p1, #0xFF           ; the block's start byte
        mov p3, #0x20
        mov p3, #0x00
        mov r6, #245
        mov a, r7
        mov p1, a
fbyte:  mov p3, #0x20
        mov p3, #0x00
        acall serial
        djnz r6, fbyte
        mov p1, #0xC0
        mov p3, #0x14
        mov p3, #0x00
        inc r7
        sjmp frame

serial: jnb ri, sdone
        clr ri
        mov a, sbuf
        inc a
        clr ti
        mov sbuf, a
        mov a, r7
sdone:  ret
