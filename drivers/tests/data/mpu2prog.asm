; MPU2 test program. The test writes output values into RAM mailboxes and reads the inputs back
; from RAM: $20 triacs (PIA 0 B), $21 lamp group A (PIA 1 B), $22 lamp group C (PIA 2 B),
; $23 lamps 96-103 (PIA 3 B), $24 lamps 88-95 (PIA 2 A), $25 reel select (PIA 1 A bits 5-6),
; $26 non-zero toggles the speaker (PIA 0 CA2) every pass. Inputs: $30 switch byte 1 (PIA 0 A),
; $31 switch byte 0 (PIA 3 A), $32 stop number and coin flag (PIA 1 A), $33 PIA 2 A.
; The first NMI comes at once, before the stack is set: until $3E is set, the NMI restarts.
; The NMI counts in $10-$11, the IRQ in $12-$13 and clears PIA 0 and PIA 1's flags.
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
pia2a   = $4000
pia2ca  = $4001
pia2b   = $4002
pia2cb  = $4003
pia3a   = $4008
pia3ca  = $4009
pia3b   = $400A
pia3cb  = $400B

start   lds #$007F
        clra
        ldx #$0010
clrlp   staa 0,x
        inx
        cpx #$003E
        bne clrlp
        ; data direction registers first (control bit 2 clear after reset)
        staa pia0a
        ldaa #$FF
        staa pia0b
        staa pia1b
        staa pia2b
        staa pia3b
        ldaa #$60
        staa pia1a
        ldaa #$3F
        staa pia2a
        clra
        staa pia3a
        ; CA1 rising edge interrupts on PIA 0 and PIA 1, CA2 an output (speaker) on PIA 0
        ldaa #$37
        staa pia0ca
        staa $27
        ldaa #$07
        staa pia0cb
        staa pia1ca
        staa pia1cb
        ldaa #$04
        staa pia2ca
        staa pia2cb
        staa pia3ca
        staa pia3cb
        ldaa #1
        staa $3E
        cli
loop    ldaa $20
        staa pia0b
        ldaa $21
        staa pia1b
        ldaa $22
        staa pia2b
        ldaa $23
        staa pia3b
        ldaa $24
        staa pia2a
        ldaa $25
        staa pia1a
        ldaa pia0a
        staa $30
        ldaa pia3a
        staa $31
        ldaa pia1a
        staa $32
        ldaa pia2a
        staa $33
        tst $26
        beq loop
        ldaa $27
        eora #$08
        staa $27
        staa pia0ca
        bra loop

nmi     tst $3E
        bne nmicnt
        jmp start
nmicnt  inc $11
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
