; The least Z80 boards' test program: counts its boots in the NVRAM byte at 0A000h, makes one read and
; one write of a port no board decodes, then loops. Interrupts stay off.
counter: equ 0A000h

        org 0
        di
        ld hl, counter
        inc (hl)
        in a, (10h)
        out (10h), a
loop:   jr loop
