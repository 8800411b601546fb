; A first-generation MPU4 test program: counts the PTM timer 1 IRQ (1720 cycles), reads the
; eight strobe columns of ic8 port A into RAM, lights lamps through a strobed column, steps reel 0
; through ic6 port B, sets the meter level through ic7 port B, sends "MPU" to the alpha
; display, then keeps the lamps strobed with IRQs on.
; RAM map:
;   $0010-$0011 IRQ count (big-endian)   $0030-$0037 ic8 port A for strobe columns 0-7
;   $0040 boots (kept over a reset)      $0041 reel steps done
        org $C000
start   lds #$07F0
        inc $0040
        clr $0010
        clr $0011
        clr $0041
        lda #$01
        sta $0901           ; CR2: register 0 addresses CR1
        ldd #1720
        sta $0902
        stb $0903
        lda #$42
        sta $0900           ; CR1: internal clock, IRQ on, running
        lda #$04            ; port registers of ic3, ic4, ic6, ic7, ic8
        sta $0F01
        sta $0F03
        sta $0D03
        sta $0E03
        clr $0A01
        clr $0A03
        lda #$FF
        sta $0A00           ; ic3 DDRA: outputs
        sta $0A02
        lda #$04
        sta $0A01
        sta $0A03
        clrb                ; strobe columns 0-7 through the three CA2 lines
        ldu #$0030
col     lda #$34
        bitb #$01
        beq c0
        lda #$3C
c0      sta $0E01           ; ic7 CA2: bit 0
        lda #$34
        bitb #$02
        beq c1
        lda #$3C
c1      sta $0B01           ; ic4 CA2: bit 1
        lda #$34
        bitb #$04
        beq c2
        lda #$3C
c2      sta $0F01           ; ic8 CA2: bit 2
        lda $0F00
        sta ,u+
        incb
        cmpb #8
        bne col
        lda #$34            ; back to column 0, then raise ic7 CA2: column 1 and lamp drive on
        sta $0B01
        sta $0F01
        sta $0E01
        lda #$3C
        sta $0E01
        lda #$A5
        sta $0A00           ; lamps 8, 10, 13, 15
        lda #$81
        sta $0A02           ; lamps 0x48 and 0x4F
        ldx #24             ; three turns of reel 0's half-step phases
reel    ldy #phases
rph     lda ,y+
        beq rnext
        sta $0D02
        inc $0041
        bra rph
rnext   leax -1,x
        bne reel
        lda #$05
        sta $0E02           ; meter level
        ldb #$3C
        stb $0A03           ; ic3 CB2 high: the display out of reset
        ldx #hello
amsg    lda ,x+
        beq aend
        ldb #8
abit    pshs b
        lsla                ; most significant bit first
        ldb #$34
        bcc ad0
        ldb #$3C
ad0     stb $0A01           ; ic3 CA2: the data bit
        ldb #$3C
        stb $0F03           ; ic8 CB2 up, then down: the bit shifts in
        ldb #$34
        stb $0F03
        puls b
        decb
        bne abit
        bra amsg
aend
        andcc #$EF
idle    lda #$3C            ; keep the lamps lit: column 1 for about 600 cycles,
        sta $0E01           ; then column 0, dark, as long
        lda #$A5
        sta $0A00
        lda #$81
        sta $0A02
        ldb #200
on      decb
        bne on
        lda #$34
        sta $0E01
        clr $0A00
        clr $0A02
        ldb #200
off     decb
        bne off
        bra idle
irq     lda $0901           ; status, then timer 1's MSB clears its flag
        lda $0902
        inc $0011
        bne irqend
        inc $0010
irqend  rti
hello   fcc "MPU"
        fcb 0
phases  fcb $01,$03,$02,$06,$04,$0C,$08,$09,0
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
