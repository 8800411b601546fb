; The least Z80 boards' test program: counts its boots in the NVRAM byte at 3000h, makes one read and
; one write of a port no board decodes, then loops. Interrupts stay off.
counter: equ 3000h

        org 0
        di
        ld hl, counter
        inc (hl)
        in a, (10h)
        out (10h), a
loop:   jr loop
