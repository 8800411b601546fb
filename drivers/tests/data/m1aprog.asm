; An M1A main-board test program: counts NMIs, lights lamps through both 8279s, reads the keypad
; rows, shows two LED digits and "AB" on the alphanumeric display, steps reel 0 until the DUART
; input port shows its opto, sends a byte to the dot-matrix board and keeps what comes back,
; and kicks the watchdog while $0041 is 0. RAM map:
;   $0010 NMI count   $0020 reel 0 found (1) or given up ($FF)   $0022 byte from the dot board
;   $0030-$0037 keypad rows 0-7   $0040 boots (kept over a reset)   $0041 non-zero: stop kicking
        org $E000
start   lds #$1F00
        inc $0040
        clr $0010
        clr $0020
        clr $0022
        clr $20A1           ; PIA: data direction registers
        clr $20A3
        lda #$FF
        sta $20A0
        sta $20A2
        lda #$04
        sta $20A1
        sta $20A3
        lda #$41
        jsr alpha
        lda #$42
        jsr alpha
        lda #$45            ; both digits show 5 (ORA bit 7, ORB bit 6 low; display kept on)
        sta $20A0
        lda #$90            ; 8279 #1: display RAM from column 0, auto-increment
        sta $2031
        lda #$5A
        sta $2030
        lda #$90            ; 8279 #2
        sta $2041
        lda #$3C
        sta $2040
        lda #$50            ; keypad FIFO from row 0, auto-increment
        sta $2031
        ldx #$0030
keys    lda $2030
        sta ,x+
        cmpx #$0038
        bne keys
        lda #$10            ; DUART channel B: MR pointer to MR1B
        sta $207A
        lda #$13
        sta $2078           ; MR1B: 8 bits, no parity
        lda #$07
        sta $2078           ; MR2B: 1 stop bit
        lda #$CC
        sta $2079           ; CSRB: 19,200 baud
        lda #$05
        sta $207A           ; CRB: receiver and transmitter on
        lda #$41
        sta $207B           ; THRB: a byte for the dot board
        lda #$01
        sta $20C2           ; enable: the VMM NMI
        clr $20C5           ; first watchdog kick
        ldy #3000           ; steps before giving up
reel    ldx #phases
rloop   lda ,x+
        beq reel
        sta $2000
        lda $207D           ; input port: bit 0 low at reel 0's opto
        bita #$01
        beq found
        ldb #$20
wait    decb
        bne wait
        clr $20C5
        leay -1,y
        bne rloop
        lda #$FF
        sta $0020
        bra main
found   lda #$01
        sta $0020
main    lda $2079           ; SRB: a received byte?
        bita #$01
        beq nokey
        lda $207B
        sta $0022
nokey   tst $0041
        bne main
        clr $20C5           ; kick
        bra main

; Shifts A out to the display, most significant bit first, on falling clock edges.
alpha   ldb #8
abit    pshs a
        anda #$80
        lsra
        lsra
        lsra
        ora #$40            ; enable high, data in bit 4
        sta $20A0
        ora #$20            ; clock high
        sta $20A0
        anda #$DF           ; clock low: the bit is taken
        sta $20A0
        puls a
        lsla
        decb
        bne abit
        rts

nmi     inc $0010
        rti

; Half steps forward; the board swaps coil lines 1 and 2.
phases  fcb $01,$05,$04,$06,$02,$0A,$08,$09,$00

        org $FFFC
        fdb nmi
        fdb start
