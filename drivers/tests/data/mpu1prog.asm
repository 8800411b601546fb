; MPU1 test program. The test writes output values into RAM mailboxes and reads the inputs back
; from RAM: $20 the output latch (PIA 0 B), $21 lamps 0-7 (PIA 1 B), $22 reel and power-up
; select (PIA 1 A bits 5-7), $26 non-zero toggles the speaker (PIA 0 CA2) every pass.
; Inputs: $30 switch byte 0 (PIA 0 A), $32 reel stop or power-up bit (PIA 1 A).
; The NMI counts in $10-$11, the IRQ in $12-$13 and clears both PIAs' flags.
        cpu 6800
        code
        * = $F800
pia0a   = $2000
pia0ca  = $2001
pia0b   = $2002
pia0cb  = $2003
pia1a   = $2004
pia1ca  = $2005
pia1b   = $2006
pia1cb  = $2007

start   lds #$007F
        clra
        ldx #$0010
clrlp   staa 0,x
        inx
        cpx #$0040
        bne clrlp
        staa pia0a
        ldaa #$FF
        staa pia0b
        staa pia1b
        ldaa #$E0
        staa pia1a
        ; CA1 and CB1 rising edge interrupts; PIA 0 CA2 the speaker, CB2 lamp 8
        ldaa #$37
        staa pia0ca
        staa $27
        ldaa #$07
        staa pia0cb
        staa pia1ca
        staa pia1cb
        cli
loop    ldaa $20
        staa pia0b
        ldaa $21
        staa pia1b
        ldaa $22
        staa pia1a
        ldaa pia0a
        staa $30
        ldaa pia1a
        staa $32
        tst $26
        beq loop
        ldaa $27
        eora #$08
        staa $27
        staa pia0ca
        bra loop

nmi     inc $11
        bne nmiend
        inc $10
nmiend  rti

irq     inc $13
        bne irqclr
        inc $12
irqclr  ldaa pia0a
        ldaa pia0b
        ldaa pia1a
        ldaa pia1b
        rti

        * = $FFF8
        dw irq
        dw nmi
        dw nmi
        dw start
