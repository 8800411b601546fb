| The IMPACT tests' own program: the DUART 1 counter in timer mode interrupts at level 5
| (vector 29) and the handler counts in RAM; the main loop copies input byte 0 to RAM, writes
| "HI" to the VFD through the PPI's port C and strobes the lamp matrix and the digits column by
| column.
        .equ    RAM,     0x400000
        .equ    TICKS,   RAM+0x00
        .equ    INPUT0,  RAM+0x10
        .equ    LOOPS,   RAM+0x14
        .equ    DUART,   0x480000
        .equ    INPUTS,  0x480020
        .equ    PPI,     0x480060
        .equ    LAMPS,   0x4800A8
        .equ    STROBE,  0x4800AF
        .equ    BRIGHT,  0x4800AD
        .equ    SEGS,    0x4800AB

        .org    0
        .long   0x0040FF00
        .long   start
        .org    0x74
        .long   tick

        .org    0x400
start:  lea     DUART,%a0
        move.b  #0x60,9(%a0)            | ACR: counter as timer from the crystal
        move.b  #0x04,13(%a0)           | CTUR
        move.b  #0x80,15(%a0)           | CTLR: 0x0480
        move.b  #0x08,11(%a0)           | IMR: counter ready
        tst.b   29(%a0)                 | start the counter
        move.b  #0x80,PPI+7             | PPI: every port an output
        move.b  #0x00,PPI+5             | VFD enable low: reset
        lea     text,%a1
        moveq   #1,%d3
vfd:    move.b  (%a1)+,%d0
        moveq   #7,%d1
bit:    moveq   #0,%d2
        btst    %d1,%d0
        beq.s   zero
        moveq   #2,%d2
zero:   ori.b   #5,%d2                  | enable, clock high, data
        move.b  %d2,PPI+5
        andi.b  #6,%d2                  | clock falls: the bit goes in
        move.b  %d2,PPI+5
        dbra    %d1,bit
        dbra    %d3,vfd
        move.w  #0x2000,%sr             | interrupts on

main:   move.b  INPUTS+1,INPUT0
        moveq   #15,%d4
col:    move.w  #0x8001,%d5
        lsl.w   %d4,%d5
        move.w  %d5,LAMPS
        move.b  #0x0F,BRIGHT
        move.b  %d4,%d6
        addi.b  #0x40,%d6
        move.b  %d6,SEGS                | the column's digit: 0x40 + column
        move.b  %d4,%d6
        ori.b   #0x10,%d6
        move.b  %d6,STROBE              | strobe on: the column's edge
        move.w  #20,%d7
wait:   dbra    %d7,wait
        move.b  #0x00,STROBE            | strobe off
        dbra    %d4,col
        addq.l  #1,LOOPS
        bra.s   main

tick:   tst.b   DUART+31                | stop-counter command clears counter ready
        addq.l  #1,TICKS
        rte

text:   .byte   0x48,0x49
