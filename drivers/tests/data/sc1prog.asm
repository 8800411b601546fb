; A SCORPION1 test program: counts the 976.6 Hz timer IRQ, lights and dims lamps through the
; filtered multiplexer, sends "SC1" to the display through the serial latch, steps reels 0 and 1
; until reel 0's opto shows, copies the switch rows and key bytes to RAM, then waits in the mode
; the test asks for at $0050. RAM map:
;   $0010-$0011 IRQ count (big-endian)   $0020 reel 0 found (1) or given up ($FF)
;   $0030-$0037 switch rows 0-7 ($2A00)   $0038 switch byte 8 ($3404)
;   $0040 boots (kept over a reset)   $0050 mode: 1 stop kicking, 3 poll $2E00 with IRQ masked
;   $0060 timer interrupts seen by polling
        org $8000
start   lds #$1F00
        inc $0040
        clr $0010
        clr $0011
        clr $0020
        clr $0050
        clr $0060
        lda #$0A            ; strobe 2, lower lamps enabled
        sta $2A00
        lda #$FF
        sta $2A01           ; twice on: lamps 32-39 fully on
        sta $2A01
        lda #$0B            ; strobe 3
        sta $2A00
        ldb #4
dim     lda #$FF            ; alternating: lamps 48-55 dim
        sta $2A01
        clr $2A01
        decb
        bne dim
        ldx #hello
msg     lda ,x+
        beq msgend
        bsr sendb
        bra msg
msgend  lda #$46            ; 'F' unlocks reels 0 and 1
        sta $2200
        andcc #$EF
        ldy #2000
reel    ldx #phases
rloop   lda ,x+
        beq reel
        sta $2200
        lda $3408
        bita #$01
        beq found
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
rows    clrb
        ldu #$0030
row     stb $2A00
        lda $2A00
        sta ,u+
        incb
        cmpb #8
        bne row
        lda $3404
        sta $0038
main    lda $0050
        cmpa #1
        beq hang
        cmpa #3
        beq poll
        bra main
hang    orcc #$10
hangw   bra hangw
poll    orcc #$10
pollw   lda $2E00
        bita #$01
        beq pollw
        inc $0060
        sta $8000           ; acknowledge
        bra pollw
; Sends A through the display latch: select high, data active low, a bit on each falling clock.
sendb   ldb #8
sbit    lsla
        pshs a,b
        lda #$E0            ; select, data high (a 0 bit), clock high
        bcc szero
        lda #$A0            ; data low: a 1 bit
szero   sta $2400
        anda #$7F           ; clock falls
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
hello   fcc "SC1"
        fcb 0
phases  fcb $50,$40,$60,$20,$A0,$80,$90,$10,0
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
