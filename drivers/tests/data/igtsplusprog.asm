; The IGTS+ board's test program: counts its boots in the first byte of the external RAM, makes
; one read and one write of an external address no board decodes, then loops. Interrupts stay
; off.
        .org 0
        mov dptr, #0
        movx a, @dptr
        inc a
        movx @dptr, a
        mov dptr, #08000h
        movx a, @dptr
        movx @dptr, a
loop:   sjmp loop
