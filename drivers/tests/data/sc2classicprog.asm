; A first-generation SCORPION2 test program: counts the 1 kHz timer IRQ (acknowledged by a write
; to the program space), sends "SC2" to the alphanumeric display, steps reel 0 a turn and a
; symbol, drives the meters (which also asks for a FIRQ), then keeps two strobed lamp columns
; lit and copies the eight switch inputs and the coin byte to RAM, with IRQs on.
; RAM map:
;   $0010-$0011 IRQ count (big-endian)   $0012 FIRQ count   $0030-$0037 switch inputs $2300-$2307
;   $0038 coin byte ($3FFF)   $0040 boots (kept over a reset)   $0041 reel steps done
;   $0042 status byte ($2000) after the reel turn
        org $8000
start   lds #$1F00
        inc $0040
        clr $0010
        clr $0011
        clr $0012
        clr $0041
        lda #$01
        sta $2900           ; the display out of reset
        ldx #hello
amsg    lda ,x+
        beq lamps
        sta $2800
        bra amsg
lamps   ldx #13             ; a turn of reel 0 (96 half steps) and 8 more
reel    ldy #phases
rph     lda ,y+
        beq rnext
        sta $2000
        inc $0041
        bra rph
rnext   leax -1,x
        bne reel
        lda $2000
        sta $0042
        andcc #$AF          ; IRQ and FIRQ on
        lda #$05
        sta $2333           ; meters 0 and 2, and a FIRQ
main    lda #$A5
        sta $2301           ; column 1: lamps 8, 10, 13, 15
        lda #$81
        sta $2312           ; column 2 of the second bank: lamps 144 and 151
        ldx #$2300
        ldu #$0030
copy    lda ,x+
        sta ,u+
        cmpx #$2308
        bne copy
        lda $3FFF
        sta $0038
        bra main
irq     sta $8000           ; acknowledge the timer
        inc $0011
        bne irqend
        inc $0010
irqend  rti
firq    inc $0012
        rti
hello   fcc "SC2"
        fcb 0
phases  fcb 5,4,6,2,$0A,8,9,1,0
        org $FFF6
        fdb firq
        fdb irq
        org $FFFE
        fdb start
