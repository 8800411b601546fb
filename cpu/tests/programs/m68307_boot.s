| Boot program for the 68307 test board: places the module window, moves chip select 0 over the
| program and chip select 1 over RAM, sets the interrupt vectors and levels, and counts timer 1's
| reference interrupts in RAM while it idles.
        .equ    MBAR, 0x00FFF000
        .equ    RAM, 0x00100000

        .text
        .org    0
        .long   0x00001F00              | initial SSP
        .long   start                   | initial PC
        .org    0x4A*4
        .long   timer_handler           | (PIVR AND 0xF0) OR 0xA

        .org    0x400
start:  move.w  #0x0FFF,0xF2            | MBAR: window at $FFF000
        lea     MBAR,%a0
        move.w  #0x0001,0x40(%a0)       | BR0: 64 KB at 0
        move.w  #0x1FE0,0x42(%a0)       | OR0
        move.w  #0x0201,0x44(%a0)       | BR1: 64 KB at $100000
        move.w  #0x1FE0,0x46(%a0)       | OR1
        move.w  #0xC000,0x48(%a0)       | BR2, BR3 off
        move.w  #0xC000,0x4C(%a0)
        clr.l   RAM
        move.w  #0x4000,0x24(%a0)       | PICR: timer 1 at level 4
        move.b  #0x40,0x27(%a0)         | PIVR's low byte: vectors $40-$4F, interrupts on
        move.w  #999,0x122(%a0)         | TRR: 1,000 counts
        move.w  #0x0013+0x0008,0x120(%a0) | TMR: restart, reference interrupt, system clock, run
        andi.w  #0xF8FF,%sr
idle:   bra.s   idle

timer_handler:
        addq.l  #1,RAM
        move.b  #0x02,MBAR+0x129        | acknowledge the reference event
        rte
