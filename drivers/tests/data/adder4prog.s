| The Adder4 tests' own 68340 program: chip selects (ROM at 0, RAM at 0x400000, the video
| registers and video RAM at 0x800000, the link latch at 0xC00000), a palette of red, green and
| blue in entries 1-3, a split screen (lines 0-99 from start A at 0, the rest from start B at
| 0x100000) with line doubling and a 1:1 scale, then copies the link latch into RAM for ever.
| RAM+0: 0x600D once the picture is drawn; RAM+4: the last latch byte.
        .equ    MBAR, 0x00FFF000
        .equ    RAM, 0x00400000
        .equ    VID, 0x00800000
        .equ    VRAM, VID+0x200000
        .equ    LATCH, 0x00C00000

        .text
        .org    0
        .long   RAM+0xFF00
        .long   start
        .org    0x400
start:  moveq   #7,%d0
        movec   %d0,%dfc
        move.l  #MBAR+1,%d0
        moves.l %d0,0x0003FF00
        lea     MBAR,%a0
        move.l  #0x003FFFF0,0x40(%a0)   | CS0: ROM at 0
        move.l  #0x00000001,0x44(%a0)
        move.l  #0x0000FFF0,0x48(%a0)   | CS1: RAM
        move.l  #RAM+1,0x4C(%a0)
        move.l  #0x003FFFF0,0x50(%a0)   | CS2: registers and video RAM
        move.l  #VID+1,0x54(%a0)
        move.l  #0x0000FFF0,0x58(%a0)   | CS3: the link latch
        move.l  #LATCH+1,0x5C(%a0)
        lea     RAM+0xFF00,%sp
        move.b  #0x10,0x13(%a0)         | DDRA: pin 4 an output
        clr.b   0x11(%a0)               | driven low
        lea     VID,%a1
        move.b  #0xFF,40(%a1)           | pixel mask
        move.b  #1,44(%a1)              | palette from entry 1
        move.b  #63,46(%a1)
        clr.b   46(%a1)
        clr.b   46(%a1)
        clr.b   46(%a1)
        move.b  #63,46(%a1)
        clr.b   46(%a1)
        clr.b   46(%a1)
        clr.b   46(%a1)
        move.b  #63,46(%a1)
        move.b  #79,4(%a1)              | 1:1 scale
        move.b  #100,14(%a1)            | split after 100 source lines
        clr.b   15(%a1)
        clr.b   19(%a1)                 | start B: 0x80000 words
        clr.b   20(%a1)
        move.b  #8,21(%a1)
        move.b  #1,25(%a1)              | line doubling
        lea     VRAM,%a2
        move.l  #0x01010101,%d1
        move.w  #100*640/4-1,%d2
fillA:  move.l  %d1,(%a2)+
        dbra    %d2,fillA
        lea     VRAM+0x100000,%a2
        move.l  #0x02020202,%d1
        move.w  #140*640/4-1,%d2
fillB:  move.l  %d1,(%a2)+
        dbra    %d2,fillB
        lea     VRAM,%a2
        move.b  #3,5(%a2)               | one blue pixel
        move.b  #0xFF,6(%a2)            | see-through: pin 0 is an input
        move.l  #0x600D,RAM
loop:   move.b  LATCH,RAM+4
        bra.s   loop
