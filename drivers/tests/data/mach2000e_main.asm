; MACH2000E main board test program: plays ping-pong with the sub board through the shared RAM
; and counts the rounds; counts its boots in the NVRAM.
        cpu 6803
        code
        * = $8000
start   lds #$013F
        ldx $4002         ; boots, 16 bits
        inx
        stx $4002
ping    ldaa #$A5
        staa $4100        ; the ball to the sub board
wait    ldaa $4101
        cmpa #$5A
        bne wait
        clr $4101
        ldx $4102         ; rounds, 16 bits
        inx
        stx $4102
        bra ping

        * = $FFFE
        dw start
