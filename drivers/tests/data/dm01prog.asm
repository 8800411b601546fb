; A DM01 display program: acknowledges its timer, takes the main board's bytes from the FIFO
; into $0030 (counted in $0031), and sends a changing 189-byte frame, whose first byte is the
; last byte taken, again and again.
        org $4000
start   lds #$1F00
        andcc #$EF
main    ldx #$0100
        ldb #189
        inc $0010
        lda $0010
build   sta ,x+
        adda #7
        decb
        bne build
        lda $0030
        sta $0100
        ldx #$0100
        ldb #189
send    lda ,x+
        sta $2800
        decb
        bne send
        bra main
nmi     sta $3800
        inc $0020
        rti
irq     lda $3000
        sta $0030
        inc $0031
        rti
        org $FFF8
        fdb irq
        org $FFFC
        fdb nmi
        org $FFFE
        fdb start
