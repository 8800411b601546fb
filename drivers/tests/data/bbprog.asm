; BLACKBOX test program: counts NMIs and IRQs, and copies switch 0 (matrix byte 0 bit 0) to
; lamp 0 through the addressable latch: PIA port B bits 5-7 pick the latch bit, bit 4 its value.
        cpu 6800
        code
        * = $E000
start   lds #$007F
        ldaa #$A5
        staa $10          ; booted
        clr $20           ; NMIs, 16 bits
        clr $21
        clr $22           ; IRQs, 16 bits
        clr $23
        clr $1003
        ldaa #$FF
        staa $1002        ; port B all outputs
        ldaa #$04
        staa $1003
        cli
loop    ldaa $2000        ; switch 0 in bit 7
        bmi on
        clr $1002         ; latch bit 0, data 0
        bra set
on      ldaa #$10         ; latch bit 0, data 1
        staa $1002
set     staa $4000        ; lamp latch 0
        bra loop

nmi     inc $21
        bne nmid
        inc $20
nmid    rti

irq     inc $23
        bne irqd
        inc $22
irqd    rti

        * = $FFF8
        dw irq
        * = $FFFC
        dw nmi
        dw start
