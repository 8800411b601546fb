; The test program of COINMASTER: its boot count at 0C000h.
counter: equ 0C000h
        include "leastz80_body.inc"
