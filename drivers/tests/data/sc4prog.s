| The SCORPION4 tests' own 68307 program: it moves the module window to 0xF00000, sets the chip
| selects (ROM 2 MB at 0, RAM and I/O at 0x400000, DUARTs at 0x500000, the satellite port at
| 0x600000), programs port B for the strobe request, LICR2 and PIVR, then counts strobe
| interrupts. Results in RAM: 0x400100 interrupt count, 0x400104 DIP byte 1, 0x400105 switch
| register 0, 0x400106 the strobe row of the last interrupt. Writes lamp column 0 and digit 0 once,
| sends "HI" on the display line, keys on a sample of the sound chip, steps reel 0 through two
| turns of its phases and drives meter 0 until the 18th strobe.
        .org    0
        .long   0x00408000
        .long   start
        .org    0x124                   | vector 0x49: PIVR 0x40 with the strobe's 9
        .long   strobe
        .org    0x400
start:  move.w  #0x0F00, 0xF2.w         | MBAR: the module window at 0xF00000
        move.w  #0x1C00, 0xF00042       | OR0: 2 MB
        move.w  #0x0801, 0xF00044       | BR1: 0x400000
        move.w  #0x1F00, 0xF00046
        move.w  #0x0A01, 0xF00048       | BR2: 0x500000
        move.w  #0x1F00, 0xF0004A
        move.w  #0x0C01, 0xF0004C       | BR3: 0x600000
        move.w  #0x1F00, 0xF0004E
        lea     0x408000, %sp
        clr.l   0x400100
        move.w  #0x8000, 0xF00016       | PBCNT: pin 15 is the interrupt request
        move.w  #0x0004, 0xF00022       | LICR2: level 4
        move.b  #0x40, 0xF00027         | PIVR low byte: vectors 0x40-0x4F, on-chip requests on
        move.b  #0xA5, 0x410000         | lamp column 0
        move.b  #0x3F, 0x411000         | LED digit 0
        move.b  0x411000, 0x400104
        move.b  0x410000, 0x400105

        move.w  #0x7000, 0xF00018       | PBDDR: bits 12-14 drive the display line
        lea     text, %a0
        moveq   #1, %d2                 | two characters
nextc:  move.b  (%a0)+, %d0
        moveq   #7, %d1                 | most significant bit first
nextb:  move.w  #0x5000, %d3            | enable, clock high
        btst    %d1, %d0
        bne.s   one
        bset    #13, %d3                | the data line is inverted: high for a 0
one:    move.w  %d3, 0xF0001A
        bclr    #12, %d3
        move.w  %d3, 0xF0001A           | the clock falls: the bit is taken
        dbra    %d1, nextb
        dbra    %d2, nextc

        move.b  #0xFF, 0x411240         | sound chip: key enable
        move.b  #0x80, 0x411242
        move.b  #0x43, 0x411240         | channel 0 ends at 0x000100
        move.b  #0x01, 0x411242
        move.b  #0x01, 0x411240         | key on, 8-bit samples
        move.b  #0xC0, 0x411242

        move.w  #0x00FF, 0xF00012       | PADDR: reels 0 and 1
        moveq   #23, %d1
        lea     phases, %a1
step:   move.w  %d1, %d0
        andi.w  #3, %d0
        move.b  (%a1,%d0.w), %d0
        move.b  %d0, 0xF00015           | PADAT's low byte drives the port: reel 0's coils
        dbra    %d1, step

        move.b  #0x01, 0x410330         | meter 0 on
        move.w  #0x2000, %sr
loop:   bra.s   loop
strobe: tst.b   0x410290                | acknowledge
        move.b  0x4102E0, 0x400106
        addq.l  #1, 0x400100
        cmpi.l  #18, 0x400100
        bne.s   done
        clr.b   0x410330                | meter 0 off: it counted
done:   rte

text:   .ascii  "HI"
phases: .byte   0x09, 0x0A, 0x06, 0x05    | two coils at a time, taken from the end
