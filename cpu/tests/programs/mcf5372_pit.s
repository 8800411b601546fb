| A timer-driven test program for the ColdFire 5372 test board: the SRAM at 0x20000000, PIT 0
| counting out every 100 bus ticks at level 3 through INTC1 source 43, a handler that counts and
| clears the flag, and a main loop waiting for ten interrupts before storing the count.
        .text
        .long   0x00010000
        .long   start
        .org    0x2AC
        .long   pit_isr
        .org    0x400
start:
        move.l  #0x20000001,%d0
        movec   %d0,%rambar
        lea     0xFC04C000,%a0
        moveq   #3,%d1
        move.b  %d1,0x6B(%a0)
        moveq   #0x2B,%d1
        move.b  %d1,0x1D(%a0)
        lea     0xFC080000,%a1
        moveq   #99,%d1
        move.w  %d1,2(%a1)
        move.w  #0x000B,(%a1)
        clr.l   %d7
        move.w  #0x2000,%sr
wait:
        cmpi.l  #10,%d7
        blt.s   wait
        move.w  #0x2700,%sr
        move.l  %d7,0x20000000
        move.l  0x20000000,%d6
done:
        bra.s   done
pit_isr:
        move.w  #0x000F,(%a1)
        addq.l  #1,%d7
        rte
