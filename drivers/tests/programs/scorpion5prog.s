| SCORPION5 board test program (ColdFire 5206e). Sets the module base and the chip selects the
| way the board wires them (ROM on CS0, the first DUART on CS1, RAM and I/O on CS2, video memory
| on CS3), lights lamps, raises an auxiliary output, draws a red block with the first video chip,
| sends "HI" on the first VFD line, steps reel 0 through 24 coil patterns,
| makes one 16-bit read of CS1 (a bus error the board records), then counts loops (reading the
| switches every 64th) and the tick interrupts, reading the strobe and clearing the tick and the
| chip's vertical blank.
        .equ    MBAR, 0x10000000
        .equ    RAM, 0x02000000
        .equ    IO1, 0x02010000
        .equ    IO2, 0x02020000
        .equ    YGV1, 0x02030000
        .equ    VRAM, 0x03000000
        .equ    TICKS, RAM+0            | long: tick interrupts taken
        .equ    LOOPS, RAM+4            | long: main loop passes
        .equ    SW0, RAM+8              | byte: switch port 0 read back
        .equ    STRB, RAM+9             | byte: strobe status in the handler
        .equ    BOOTS, RAM+12           | long: starts since RAM was cleared

        .text
        .org    0
        .long   RAM+0x8000              | initial SSP
        .long   start                   | initial PC
        .org    28*4
        .long   tick_handler            | autovector of level 4

        .org    0x400
start:  move.l  #MBAR+1,%d0
        movec   %d0,%mbar
        lea     MBAR,%a0
        move.l  #0x00FF0000,%d0
        move.l  %d0,0x68(%a0)           | CSMR0: 16 MB of ROM at 0
        move.w  #0x0100,%d1
        move.w  %d1,0x70(%a0)           | CSAR1: the DUART at 0x01000000
        move.l  %d0,0x74(%a0)
        move.w  #1,%d1
        move.w  %d1,0x7A(%a0)
        move.w  #0x0200,%d1
        move.w  %d1,0x7C(%a0)           | CSAR2: RAM and I/O at 0x02000000
        move.l  %d0,0x80(%a0)
        move.w  #1,%d1
        move.w  %d1,0x86(%a0)
        move.w  #0x0300,%d1
        move.w  %d1,0x88(%a0)           | CSAR3: video memory at 0x03000000
        move.l  %d0,0x8C(%a0)
        move.w  #1,%d1
        move.w  %d1,0x92(%a0)
        move.w  #0x3FEE,%d1
        move.w  %d1,0x36(%a0)           | unmask external interrupt 4: the board's line
        lea     RAM+0x8000,%sp
        clr.l   %d0
        move.l  %d0,TICKS
        move.l  %d0,LOOPS
        move.l  BOOTS,%d0
        addq.l  #1,%d0
        move.l  %d0,BOOTS

        lea     IO2,%a3
        move.l  #0x55,%d0
        move.b  %d0,(%a3)               | lamp column 0: lamps 0, 2, 4, 6
        lea     IO1,%a4
        moveq   #0x4D,%d0
        move.b  %d0,0x310(%a4)          | auxiliary output 1

        lea     text,%a0                | "HI" on the first VFD line
        moveq   #1,%d2
nextc:  move.b  (%a0)+,%d0
        moveq   #7,%d1                  | most significant bit first
nextb:  moveq   #5,%d3                  | enable, clock high
        btst    %d1,%d0
        bne.s   one
        bset    #1,%d3                  | the data line is inverted: high for a 0
one:    move.b  %d3,0x2F0(%a3)
        bclr    #0,%d3
        move.b  %d3,0x2F0(%a3)          | the clock falls: the bit is taken
        subq.l  #1,%d1
        bpl.s   nextb
        subq.l  #1,%d2
        bpl.s   nextc

        moveq   #23,%d1                 | reel 0 through 24 two-coil patterns
        lea     phases,%a0
step:   move.l  %d1,%d0
        andi.l  #3,%d0
        move.b  (%a0,%d0.l),%d0
        move.b  %d0,0x330(%a3)
        subq.l  #1,%d1
        bpl.s   step

        lea     YGV1,%a1
        moveq   #0x2B,%d0
        move.b  %d0,0x2B(%a1)           | enable the chip
        lea     VRAM,%a2
        move.l  #0x00200000,%d0
        move.l  %d0,16(%a2)             | foreground area at 2 MB
        move.l  #0x80200000,%d0
        move.l  %d0,0x64(%a1)           | draw into it
        move.w  #0xF800,%d0
        move.w  %d0,0x84(%a1)           | red
        clr.l   %d0
        move.w  %d0,0x6C(%a1)
        move.w  %d0,0x6E(%a1)
        moveq   #4,%d0
        move.w  %d0,0x70(%a1)           | 4 rows
        moveq   #8,%d0
        move.w  %d0,0x72(%a1)           | of 4 pixels
        clr.l   %d0
        move.b  %d0,0x8F(%a1)           | fill

        move.l  #0x01000000,%a5
        move.w  (%a5),%d1               | a 16-bit read of the DUART: recorded, not raised

        move.w  #0x2000,%sr
loop:   move.l  LOOPS,%d0
        addq.l  #1,%d0
        move.l  %d0,LOOPS
        andi.l  #0x3F,%d0
        bne.s   loop                    | the switches every 64th pass: RAM alone in between
        move.b  (%a3),%d0
        move.b  %d0,SW0
        bra.s   loop

tick_handler:
        move.l  %d0,-(%sp)
        move.l  TICKS,%d0
        addq.l  #1,%d0
        move.l  %d0,TICKS
        move.b  IO2+0x2E0,%d0
        move.b  %d0,STRB
        move.b  IO2+0x290,%d0           | clears the tick
        moveq   #2,%d0
        move.l  %d0,YGV1+0x58           | clears the vertical blank
        move.l  (%sp)+,%d0
        rte

text:   .ascii  "HI"
phases: .byte   0x09, 0x0A, 0x06, 0x05  | taken from the end
