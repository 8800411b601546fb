| Boot program for the 68340 test board: loads the module base register through CPU space,
| programs chip selects 0 (boot ROM) and 1 (RAM), the periodic interrupt timer and timer 1, then
| counts both interrupts in RAM while it idles.
        .equ    MBAR, 0x00FFF000
        .equ    RAM, 0x00100000

        .text
        .org    0
        .long   0x00010000              | initial SSP
        .long   start                   | initial PC
        .org    0x40*4
        .long   pit_handler             | vector 0x40
        .long   timer_handler           | vector 0x41

        .org    0x400
start:  moveq   #7,%d0
        movec   %d0,%dfc
        move.l  #MBAR+1,%d0
        moves.l %d0,0x0003FF00
        lea     MBAR,%a0
        move.l  #0x000FFFF0,0x40(%a0)   | CS0 mask: 1 MB, any function code
        move.l  #0x00000001,0x44(%a0)   | CS0 base 0, valid
        move.l  #0x000FFFF0,0x48(%a0)   | CS1 mask
        move.l  #RAM+1,0x4C(%a0)        | CS1 base RAM, valid
        clr.l   RAM
        clr.l   RAM+4
        move.w  #0x0640,0x22(%a0)       | PICR: level 6, vector 0x40
        move.w  #0x0010,0x24(%a0)       | PITR: 16 counts
        move.w  #0x0541,0x604(%a0)      | timer 1 IR: level 5, vector 0x41
        move.w  #1000,0x60C(%a0)        | PREL1
        move.w  #0xC205,0x606(%a0)      | CR: SWR, TO interrupt, CPE, square wave, toggle
        andi.w  #0xF8FF,%sr
idle:   bra.s   idle

pit_handler:
        addq.l  #1,RAM
        rte

timer_handler:
        addq.l  #1,RAM+4
        move.w  #0x4000,MBAR+0x608      | acknowledge TO
        rte
