| The M1 video tests' 68000 program: builds an object scene in the object chip's DRAM, drives
| the coin lockouts through the PIA, asks the reel board over DUART channel A to find its reel
| optos (0x01) and to speak phrase 0 (0x02), keeps each answer in RAM, and then loops strobing
| two lamp rows through the 8279 and feeding the watchdog while switch 8 (row 1, bit 0) is open.
        .equ    RAM, 0x00080000
        .equ    KBD_DATA, 0x00820000
        .equ    KBD_CMD, 0x00820002
        .equ    LATCH4, 0x00860008
        .equ    OBJREG, 0x00880400          | register window: word 0x200
        .equ    DRAM, 0x00890000            | DRAM window: word 0x8000 = DRAM word 0
        .equ    DUART, 0x008A0000
        .equ    PIA, 0x008C0000
        .equ    REPLY1, RAM+0x100
        .equ    REPLY2, RAM+0x101
        .equ    LOOPS, RAM+0x104
        .equ    STAGE, RAM+0x108

        .text
        .org    0
        .long   0x000A0000              | initial SSP: the top of RAM
        .long   start

        .org    0x400
start:  clr.l   STAGE
        clr.b   LATCH4                  | the watchdog runs from here on
| ---- the object scene: palette at 0x40, table at 0x100, attributes at 0x1000, data at 0x2000
        lea     DRAM,%a0
        move.w  #0xE009,0*2(%a0)        | display on, always on, latch all registers
        move.w  #0x0200,2*2(%a0)
        move.w  #0x83F8,3*2(%a0)        | window at 0x8000, L = 1023
        move.w  #0x0100,7*2(%a0)
        move.w  #0x1000,8*2(%a0)
        move.w  #0x0040,9*2(%a0)
        lea     0x40*2(%a0),%a1         | colours: slot k plain, 2 blue, 5 red, 6 green
        moveq   #0,%d0
pal:    move.w  %d0,(%a1)+
        addq.w  #1,%d0
        cmpi.w  #16,%d0
        bne.s   pal
        move.w  #0x00F2,0x42*2(%a0)
        move.w  #0xF005,0x45*2(%a0)
        move.w  #0x0F06,0x46*2(%a0)
        lea     0x1000*2(%a0),%a1       | attributes: object 0 shown on lines 0-99
        move.w  #299,%d0
attr:   move.w  #0xFFFF,(%a1)+
        dbra    %d0,attr
        move.w  #0xFFFE,0x1000*2(%a0)
        move.w  #0xFFFE,0x1064*2(%a0)
        move.w  #0x0600,0x100*2(%a0)    | object 0: 4 bpp, opaque
        move.w  #0x080A,0x101*2(%a0)    | x = 10, n = 2
        move.w  #0x2000,0x102*2(%a0)
        lea     0x2000*2(%a0),%a1       | 100 lines of 8 words
        move.w  #799,%d0
data:   move.w  #0x6655,(%a1)+
        dbra    %d0,data
| ---- the coin lockouts: port A all outputs, then 0x05
        clr.b   PIA+2
        move.b  #0xFF,PIA
        move.b  #0x04,PIA+2
        move.b  #0x05,PIA
| ---- DUART channel A: 8 bits, 9600 baud, receiver and transmitter on
        move.b  #0x10,DUART+4
        move.b  #0x13,DUART
        move.b  #0x07,DUART
        move.b  #0xBB,DUART+2
        move.b  #0x05,DUART+4
        move.b  #0x01,%d1
        bsr     ask
        move.b  %d0,REPLY1
        move.b  #0x02,%d1
        bsr     ask
        move.b  %d0,REPLY2
        move.l  #1,STAGE
main:   bsr     chores
        bra.s   main

| Sends d1 to the reel board and waits for its answer in d0, doing the chores meanwhile.
ask:    btst    #2,DUART+2              | TxRDY
        beq.s   ask
        move.b  %d1,DUART+6
wait:   bsr     chores
        btst    #0,DUART+2              | RxRDY
        beq.s   wait
        move.b  DUART+6,%d0
        rts

| Two lamp rows through the 8279, the watchdog unless switch 8 is closed, a loop count.
chores: move.b  #0x90,KBD_CMD           | write display RAM from 0, auto-increment
        move.b  #0x12,KBD_DATA
        move.b  #0x34,KBD_DATA
        move.b  #0x41,KBD_CMD           | read sensor row 1
        move.b  KBD_DATA,%d2
        btst    #0,%d2                  | the row reads inverted: 0 is a closed switch
        beq.s   starve
        clr.b   LATCH4
starve: addq.l  #1,LOOPS
        rts
