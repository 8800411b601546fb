; MACH2000E sub board test program: answers the main board's ball in the shared RAM and counts
; the answers in its own RAM: one byte of internal RAM and a word of the external bytes below it.
        cpu 6803
        code
        * = $8000
start   lds #$013F
wait    ldaa $4100
        cmpa #$A5
        bne wait
        clr $4100
        ldaa #$5A
        staa $4101        ; the ball back
        inc $0080         ; internal RAM
        ldx $0030         ; the external bytes 0x30-0x31
        inx
        stx $0030
        bra wait

        * = $FFFE
        dw start
