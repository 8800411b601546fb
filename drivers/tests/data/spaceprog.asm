; spACE test program: boots, takes the 100 Hz frame tick (IRQ2) and the NMI tick and counts them,
; reads the input PIA, the serial chains and a DIP bank, strobes a lamp column and writes an AY
; register through port 5 and port 6. The frame handler lies where the board's interrupt-length
; probe expects it.
        cpu 6803
        code
        * = $2000
        db $00

        * = $36D8
frame   ldx $0041         ; frame ticks, 16 bits
        inx
        stx $0041
        jmp fdone
        * = $377B
fdone   rti

        * = $8000
start   lds #$1FFF
        ldaa #$A5
        staa $0040        ; booted
        clra
        staa $0041
        staa $0042
        staa $0043
        staa $0044
        ldaa #$04
        staa $39          ; PIA ports A and B readable (all inputs)
        staa $3B
        ldaa #$02
        staa $14          ; RP5CR: IRQ2 (the frame tick) enabled
        cli
loop    ldaa $38          ; PIA port A: switches and the watchdog pulse
        staa $0050
        staa $34          ; load the serial chains
        ldaa $3A          ; first bits of chains A, B and C
        staa $0051
        ldaa #$03
        staa $33          ; lamp column 3
        ldaa $0052
        staa $32          ; low half of the column
        ldaa $0053
        staa $31          ; high half
        ldaa #$07         ; AY 1: address 7 ...
        staa $17
        ldaa #$B0
        staa $15
        clr $15
        ldaa #$38         ; ... gets 0x38
        staa $17
        ldaa #$90
        staa $15
        clr $15
        ldaa #$A0         ; read cycle of AY 1: its DIP bank
        staa $15
        ldaa $17
        staa $0054
        clr $15
        bra loop

nmi     ldx $0043         ; NMI ticks, 16 bits
        inx
        stx $0043
        rti

        * = $FFEA
        dw frame
        * = $FFFC
        dw nmi
        dw start
