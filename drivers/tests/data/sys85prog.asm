; A SYS85 test program: counts the 976.6 Hz timer IRQ, lights and dims lamps through the 8279,
; sends "S85" to the display through the serial latch, steps reels 0 and 1 until reel 0's opto
; shows on sensor row 5, copies the eight sensor rows to RAM, then waits in the mode the test
; asks for at $0050. RAM map:
;   $0010-$0011 IRQ count (big-endian)   $0020 reel 0 found (1) or given up ($FF)
;   $0030-$0037 sensor rows 0-7   $0040 boots (kept over a reset)   $0050 mode: 1 stop kicking
        org $4000
start   lds #$1F00
        inc $0040
        clr $0010
        clr $0011
        clr $0020
        clr $0050
        lda #$80            ; write display RAM, index 0, no auto-increment
        sta $2A01
        lda #$FF
        sta $2A00           ; twice on: lamps 0-7 fully on
        sta $2A00
        lda #$81            ; index 1
        sta $2A01
        ldb #4
dim     lda #$FF            ; alternating: lamps 8-15 dim
        sta $2A00
        clr $2A00
        decb
        bne dim
        lda #$20            ; serial select
        sta $2400
        ldx #hello
msg     lda ,x+
        beq msgend
        bsr sendb
        bra msg
msgend  andcc #$EF
        ldy #2000
reel    ldx #phases
rloop   lda ,x+
        beq reel
        sta $2200
        lda #$45            ; read sensor row 5
        sta $2A01
        lda $2A00
        bita #$01
        bne found
        ldb #$20
wait    decb
        bne wait
        leay -1,y
        bne rloop
        lda #$FF
        sta $0020
        bra rows
found   lda #$01
        sta $0020
rows    lda #$50            ; sensor row 0, auto-increment
        sta $2A01
        ldu #$0030
        ldb #8
row     lda $2A00
        sta ,u+
        decb
        bne row
main    lda $0050
        cmpa #1
        bne main
        orcc #$10
hang    bra hang
; Sends A through the display latch: bit 7 rising shifts the inverted bit 6 in, first bit highest.
sendb   ldb #8
sbit    lsla
        pshs a,b
        lda #$E0            ; a 0 bit: data line high
        bcc szero
        lda #$A0
szero   sta $2400
        anda #$7F
        sta $2400
        puls a,b
        decb
        bne sbit
        rts
irq     sta $8000           ; acknowledge the timer and kick the watchdog
        inc $0011
        bne irqend
        inc $0010
irqend  rti
hello   fcc "S85"
        fcb 0
phases  fcb $50,$40,$60,$20,$A0,$80,$90,$10,0
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
