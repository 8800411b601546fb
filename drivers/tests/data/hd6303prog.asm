; A small HD6303 program for the build-time assembly check: crasm knows the 6803, and the
; HD6303-only instructions go in as bytes.
        cpu 6803
        code
        * = $E000
start   lds #$00FF
        ldd #$1234
        ldx #$0203
        db $18          ; xgdx: exchange D and X (HD6303 only)
        stx $80
        std $82
        mul
        std $84
loop    bra loop
        * = $FFFE
        dw start
