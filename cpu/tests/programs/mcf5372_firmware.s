| A small firmware for the ColdFire 5372 test board in the shape of a fruit-machine main loop: a PIT 0
| tick interrupt, a PIT 1 wait loop of the form the MPU6 board finds, a byte sent on UART 0 each
| round, a STOP until the next interrupt, and the SSI fed from its transmit-empty interrupt.
        .text
        .long   0x00010000
        .long   start
        .org    0x2AC
        .long   pit_isr
        .org    0x2C4
        .long   ssi_isr
        .org    0x400
start:
        move.l  #0x20000001,%d0
        movec   %d0,%rambar
        lea     0xFC04C000,%a3
        moveq   #3,%d1
        move.b  %d1,0x6B(%a3)
        moveq   #5,%d1
        move.b  %d1,0x71(%a3)
        moveq   #0x40,%d1
        move.b  %d1,0x1D(%a3)
        lea     0xFC080000,%a4
        move.l  #2000,%d1
        move.w  %d1,2(%a4)
        move.w  #0x000B,(%a4)
        lea     0xFC084000,%a5
        move.w  #0x0001,(%a5)
        moveq   #4,%d1
        move.b  %d1,0xFC060008
        lea     0xFC0A0000,%a2
        moveq   #0x10,%d1
        move.w  %d1,0x10(%a2)
        moveq   #1,%d1
        move.w  %d1,0x12(%a2)
        lea     0xFC0BC000,%a6
        move.l  #0x220,%d1
        move.l  %d1,0x1C(%a6)
        move.l  #0xE163,%d1
        move.l  %d1,0x24(%a6)
        move.l  #0x81000,%d1
        move.l  %d1,0x18(%a6)
        move.l  #0x103,%d1
        move.l  %d1,0x10(%a6)
        move.w  #0x2000,%sr
main:
        move.w  0xFC084004,%d1
        andi.l  #0xFFFF,%d1
        move.l  %d1,0x13000
        move.l  #3000,%d2
head:   movea.l #0xFC084004,%a0
        move.w  0xFC084004,%d0
        andi.l  #0xFFFF,%d0
        movea.l 0x13000,%a1
        suba.l  %d0,%a1
        cmpa.l  #0,%a1
        bmi.w   out
        cmp.l   %a1,%d2
        bgt.s   head
out:
        move.b  %d5,0xFC06000C
        stop    #0x2000
        addq.l  #1,%d5
        move.l  %d5,0x20000010
        cmpi.l  #40,%d5
        blt.w   main
done:
        bra.s   done
pit_isr:
        move.w  #0x000F,(%a4)
        addq.l  #1,%d7
        move.l  %d7,0x20000020
        rte
ssi_isr:
        move.l  %d6,(%a6)
        move.l  %d6,4(%a6)
        addi.l  #0x111,%d6
        rte
