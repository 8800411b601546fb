; SYS83 test program: counts NMIs and PTM interrupts, kicks the latch-E watchdog (bit 0 held at
; 1 while bit 1 toggles) unless switch byte 2 bit 0 is on, and copies switch byte 1 bit 0 to
; lamp 0 through the data latch and lamp latch 0.
        cpu 6800
        code
        * = $C000
start   lds #$07FF
        ldaa #$A5
        staa $10          ; booted
        clr $20           ; NMIs, 16 bits
        clr $21
        clr $22           ; PTM interrupts, 16 bits
        clr $23
        ldaa #$01
        staa $0AC1        ; CR2: register 0 addresses CR1
        ldaa #$03
        staa $0AC2        ; timer 1 latch 999
        ldaa #$E7
        staa $0AC3
        ldaa #$42
        staa $0AC0        ; CR1: internal clock, interrupt enabled
        cli
        ldaa #$01
        staa $0B80        ; channel A: bit 0 = 1
        staa $2000        ; latch E bit 0: the watchdog is armed
loop    ldaa $1000        ; switch byte 2 bit 0: stop kicking
        bmi hold
        ldaa #$03         ; channel A: bit 1 = 1
        staa $0B80
        staa $2000
        ldaa #$02         ; channel A: bit 1 = 0
        staa $0B80
        staa $2000
        ldaa $0C00        ; switch byte 1 bit 0
        bmi on
        clra
        bra lamp
on      ldaa #$01
lamp    staa $0B80
        staa $3C00        ; lamp latch 0, channel A
        bra loop
hold    bra hold

nmi     inc $21
        bne nmid
        inc $20
nmid    rti

irq     ldaa $0AC1        ; status, then the counter: clears timer 1's flag
        ldaa $0AC2
        inc $23
        bne irqd
        inc $22
irqd    rti

        * = $FFF8
        dw irq
        * = $FFFC
        dw nmi
        dw start
