; A SCORPION2 test program: counts the 976.6 Hz timer IRQ, keeps the lamp strobe it saw, lights
; lamps, writes both displays, steps reel 0 until its opto shows, copies the switch inputs to RAM
; and answers the video board's mailbox. RAM map:
;   $0010-$0011 IRQ count (big-endian)   $0012 last interrupt status ($232E)
;   $0020 reel 0 found (1) or given up ($FF)   $0021 last status byte ($2000)
;   $0022 last byte from the video board   $0030-$0037 switch inputs $2300-$2307
;   $0040 boots (kept over a reset)
        org $8000
start   lds #$1F00
        inc $0040
        clr $0010
        clr $0011
        clr $0020
        lda #$01
        sta $2900           ; both displays out of reset
        ldx #hello
msg     lda ,x+
        beq msgend
        sta $2800
        bra msg
msgend  ldx #digits
msg2    lda ,x+
        beq lamps
        sta $2F00
        bra msg2
lamps   lda #$A5
        sta $2300           ; bank 0, column 0
        lda #$3C
        sta $2310           ; bank 1, column 0
        lda #$41
        sta $3E01           ; a byte for the video board (SCORPION2VIDEO)
        lda #$01
        sta $2329           ; timer IRQ on
        andcc #$EF
        ldy #2000           ; steps before giving up
reel    ldx #phases
rloop   lda ,x+
        beq reel
        sta $2000
        lda $2000
        bita #$01
        bne found
        ldb #$20
wait    decb
        bne wait
        leay -1,y
        bne rloop
        lda #$FF
        sta $0020
        bra main
found   lda #$01
        sta $0020
main    ldx #$2300
        ldu #$0030
copy    lda ,x+
        sta ,u+
        cmpx #$2308
        bne copy
        lda $2000
        sta $0021
        lda $3E00
        bita #$01
        beq main
        lda $3E01
        sta $0022
        bra main
irq     sta $8000           ; acknowledge the timer
        lda $232E
        sta $0012
        inc $0011
        bne irqend
        inc $0010
irqend  rti
hello   fcc "HELLO"
        fcb 0
digits  fcc "12"
        fcb 0
phases  fcb 5,4,6,2,$0A,8,9,1,0
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
