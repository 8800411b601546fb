; The test program of MMM, INDER, WHITTAKER, TRIDENT and CLEARTONE: its boot count at 0FF00h.
counter: equ 0FF00h
        include "leastz80_body.inc"
