| A program for the ColdFire 5372 test board that the batch runner must run exactly as single steps:
| chip select 0 with wait states under the copyback cache and the store buffer, a PIT 0 interrupt whose
| handler changes the data the main loop sums, a masked stretch that leaves interrupts pending until
| the mask drops, a routine that the loop rewrites before each call, a cache push of one line and the
| whole cache invalidated each round.
        .text
        .long   0x00010000
        .long   start
        .org    0x2AC
        .long   pit_isr
        .org    0x400
start:
        move.l  #0x20000001,%d0
        movec   %d0,%rambar
        lea     0xFC008000,%a0
        moveq   #0,%d0
        move.l  %d0,(%a0)
        move.l  #0x00050400,%d0
        move.l  %d0,8(%a0)
        move.l  #0x00FF0001,%d0
        move.l  %d0,4(%a0)
        move.l  #0xA1000100,%d0
        movec   %d0,%cacr
        lea     0xFC04C000,%a3
        moveq   #3,%d1
        move.b  %d1,0x6B(%a3)
        moveq   #43,%d1
        move.b  %d1,0x1D(%a3)
        lea     0xFC080000,%a4
        move.l  #700,%d1
        move.w  %d1,2(%a4)
        move.w  #0x000B,(%a4)
        move.w  #0x2000,%sr
        moveq   #0,%d7
outer:
        lea     data,%a0
        moveq   #32,%d0
        moveq   #0,%d2
sum:
        move.l  (%a0)+,%d1
        add.l   %d1,%d2
        eor.l   %d2,%d3
        lsl.l   #3,%d3
        addx.l  %d1,%d5
        subq.l  #1,%d0
        bne.s   sum
        move.l  %d2,0x20000100
        move.l  %d3,0x20000104
        move.w  #0x2700,%sr
        move.w  #0x5284,%d1
        btst    #0,%d7
        beq.s   one
        move.w  #0x5484,%d1
one:
        move.w  %d1,patch
        moveq   #40,%d0
spin:
        subq.l  #1,%d0
        bne.s   spin
        move.w  #0x2000,%sr
        jsr     patch
        lea     data+16,%a1
        cpushl  %bc,(%a1)
        move.l  #0xA1000100,%d0
        movec   %d0,%cacr
        addq.l  #1,%d7
        cmpi.l  #120,%d7
        blt.w   outer
done:
        bra.s   done
patch:
        addq.l  #1,%d4
        move.l  %d4,%d1
        mulu.w  #3,%d1
        add.l   %d1,%d5
        rts
pit_isr:
        move.w  #0x000F,(%a4)
        addq.l  #1,%d6
        move.l  %d6,data+4
        move.l  %d6,0x20000108
        rte
        .align  4
data:
        .long   1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597
        .long   0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000
        .long   0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
