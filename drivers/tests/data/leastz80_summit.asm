; The test program of SUMMITVIDEO: its boot count at 3000h.
counter: equ 3000h
        include "leastz80_body.inc"
