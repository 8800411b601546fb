; The PHOENIX boards' test program: maps the board's RAM (physical 10000h) to logical E000h with
; the MMU, sets its stack below E300h, counts its boots in the first RAM byte, makes one read and
; one write of an outside port no board decodes, then loops. Interrupts stay off.
        .hd64
        .area CODE (ABS)
        .org 0
        di
        ld a, #0x02             ; CBR: common area 1 from physical 10000h
        out0 (0x38), a
        ld a, #0xEE             ; CBAR: common area 1 and the bank area from E000h
        out0 (0x3A), a
        ld sp, #0xE300
        ld hl, #0xE000
        inc (hl)
        in a, (0x10)            ; port EE10h: outside the processor
        out (0x10), a
loop:   jr loop
