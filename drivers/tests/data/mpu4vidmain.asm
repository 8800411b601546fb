; The MPU4 video tests' main-board program: sends eight bytes to the video board over the link
; ACIA, noting whether the video board's clear-to-send hold was ever seen, then takes back eight
; replies. RAM map:
;   $0100-$0107 replies   $0110 1 when all came back   $0111 1 when CTS was seen high
;   $0112 1 when the receiver overran
        org $C000
start   lds #$07F0
        clr $0110
        clr $0111
        clr $0112
        lda #$03            ; master reset
        sta $0800
        lda #$14            ; 8 data bits, 1 stop bit, divide by 1, no interrupts
        sta $0800
        ldx #table
        ldb #8
send    lda $0800
        bita #$08
        beq nocts
        lda #1
        sta $0111
        bra send
nocts   bita #$02
        beq send
        lda ,x+
        sta $0801
        decb
        bne send
        ldx #$0100
        ldb #8
recv    lda $0800
        bita #$20
        beq noovr
        lda #1
        sta $0112
noovr   lda $0800
        bita #$01
        beq recv
        lda $0801
        sta ,x+
        decb
        bne recv
        lda #1
        sta $0110
done    bra done
table   fcb $11,$22,$33,$44,$55,$66,$77,$88

        org $FFFE
        fdb start
