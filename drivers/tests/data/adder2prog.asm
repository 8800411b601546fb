; An Adder2 program: sets pen 1 to white, puts tile 1 at the top left of page 0 and shows it,
; counts frame interrupts in $9180 and answers each mailbox byte with the byte plus one ($9181
; keeps the last byte taken).
        org $E000
start   lds #$9F00
        lda #$1F
        sta $8068           ; pen 1
        ldd #$0001
        std $8000           ; map row 0, column 0: tile 1
        lda #$01
        sta $C101           ; frame interrupt on
        andcc #$EF
main    bra main
irq     lda $C103
        bita #$02
        beq mail
        lda $C101           ; takes the frame interrupt
        inc $9180
mail    lda $C200
        bita #$01
        beq done
        lda $C201
        sta $9181
        inca
        sta $C201
done    rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
