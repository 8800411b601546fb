; The test program of MARIANVIDEO: its boot count at 0A000h.
counter: equ 0A000h
        include "leastz80_body.inc"
