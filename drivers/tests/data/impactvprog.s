| The IMPACT video tests' 68000 program: copies the GSP program that the second program ROM holds
| at 0x100000 (a word count, the GSP bit address to load it at, then the words) into the GSP's
| RAM through the host port with the GSP held, sets the GSP's reset vector to the same address and
| releases it, turns on the receiver of the touch screen's channel, then counts its loops in RAM.
        .equ    RAM,     0x400000
        .equ    LOOPS,   RAM+0x10
        .equ    HOST,    0x800000               | address low, address high, data, control
        .equ    PROG2,   0x100000
        .equ    CSRB2,   0x4801F3               | the second DUART's channel B: clock select,
        .equ    CRB2,    0x4801F5               | command

        .org    0
        .long   0x0040FF00
        .long   start

        .org    0x400
start:  lea     HOST,%a0
        lea     PROG2,%a1
        move.w  #0x8800,6(%a0)          | halt the GSP, the address increments on writes
        move.w  (%a1)+,%d0              | word count
        move.l  (%a1)+,%d1              | load address
        move.w  %d1,(%a0)
        swap    %d1
        move.w  %d1,2(%a0)
        swap    %d1
        subq.w  #1,%d0
copy:   move.w  (%a1)+,4(%a0)
        dbra    %d0,copy
        move.w  #0xFFE0,(%a0)           | the reset vector at the top of the GSP's space
        move.w  #0xFFFF,2(%a0)
        move.w  %d1,4(%a0)
        swap    %d1
        move.w  %d1,4(%a0)
        move.w  #0x0000,6(%a0)          | release
        move.b  #0xBB,CSRB2             | the touch screen talks at 9600 baud
        move.b  #0x01,CRB2              | and its bytes come in on this channel
        clr.l   LOOPS
loop:   addq.l  #1,LOOPS
        bra.s   loop
