; The test program of the ELECTROCOIN sound board: its boot count in its RAM at 6000h.
counter: equ 6000h
        include "leastz80_body.inc"
