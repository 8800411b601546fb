; The test program of ACE1: its boot count at 8000h.
counter: equ 8000h
        include "leastz80_body.inc"
