; The test program of ACEVIDEO: its boot count at 2000h.
counter: equ 2000h
        include "leastz80_body.inc"
