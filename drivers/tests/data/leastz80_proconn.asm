; The test program of Proconn: its boot count at 0F800h.
counter: equ 0F800h
        include "leastz80_body.inc"
