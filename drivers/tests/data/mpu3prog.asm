; MPU3 test program: boots, runs PTM timer 1 from the processor clock as a 1,000 Hz interrupt,
; and copies the switches on IC6 port A to the triacs on IC3 port B.
        cpu 6803
        code
        * = $C000
start   lds #$07FF
        ldaa #$A5
        staa $10          ; booted
        clr $20           ; interrupt count, 16 bits
        clr $21
        ldaa #$04
        staa $A801        ; IC6 port A readable (all inputs)
        clr $9003
        ldaa #$FF
        staa $9002        ; IC3 port B all outputs
        ldaa #$04
        staa $9003
        ldaa #$01
        staa $8804        ; CR2: register 0 addresses CR1
        ldaa #$03
        staa $8808        ; timer 1 latch 999: one interrupt every 1,000 cycles
        ldaa #$E7
        staa $880C
        ldaa #$42
        staa $8800        ; CR1: internal clock, interrupt enabled, timers released
        cli
loop    ldaa $A800
        staa $9002
        bra loop

irq     ldaa $8804        ; status, then the counter: clears timer 1's flag
        ldaa $8808
        inc $21
        bne irqd
        inc $20
irqd    rti

        * = $FFF8
        dw irq
        * = $FFFE
        dw start
