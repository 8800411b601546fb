; MACH2000A test program: boots from the reset vector, counts its boots in the NVRAM and counts
; round its loop, copying the count through the HD6303's XGDX (an instruction the 6803 lacks).
        cpu 6803
        code
        * = $8000
start   lds #$013F        ; the stack in the internal RAM
        ldaa #$A5
        staa $4000        ; booted
        ldx $4002         ; boots, 16 bits, kept in the NVRAM
        inx
        stx $4002
loop    ldd $4004         ; rounds of the loop
        addd #1
        std $4004
        db $18            ; xgdx: the count into X
        stx $4006
        db $18            ; xgdx: back
        bra loop

        * = $FFFE
        dw start
