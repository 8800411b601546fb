| The plasma tests' 68000 program: sets channel B of the Z8530 to send 8N1 paced by its
| generator, then for every byte that arrives on channel A from the MPU4 board sends one 512-byte
| frame on channel B: byte k of the frame is the received byte plus k. A frame starts with channel
| A's DTR falling, each row of 16 with channel B's DTR rising. RAM 0x400000 counts the frames sent,
| 0x400004 holds the last byte received.
        .equ    SCC,     0xFFFFFF00     | B control, B data, A control, A data at +0, +2, +4, +6
        .equ    RAM,     0x400000
        .equ    FRAMES,  RAM+0
        .equ    SEED,    RAM+4

        .org    0
        .long   0x00480000
        .long   start

        .org    0x400
start:  lea     SCC,%a0
        lea     setup,%a1
        moveq   #11,%d0                 | six register, value pairs
init:   move.b  (%a1)+,(%a0)
        dbra    %d0,init
        clr.l   FRAMES
wait:   move.b  4(%a0),%d0              | RR0 of channel A
        btst    #0,%d0
        beq.s   wait
        move.b  6(%a0),%d1
        move.b  %d1,SEED
        bsr.s   frame
        addq.l  #1,FRAMES
        bra.s   wait

| d1: the first byte of the frame.
frame:  move.b  #0x05,4(%a0)            | DTR A high, then low: a new frame
        move.b  #0x80,4(%a0)
        move.b  #0x05,4(%a0)
        move.b  #0x00,4(%a0)
        moveq   #0,%d2
        moveq   #31,%d4
row:    bsr.s   drain
        move.b  #0x05,(%a0)             | DTR B low, then high: a new row
        move.b  #0x68,(%a0)
        move.b  #0x05,(%a0)
        move.b  #0xE8,(%a0)
        moveq   #15,%d3
byte:   bsr.s   drain
        move.b  %d1,%d0
        add.b   %d2,%d0
        move.b  %d0,2(%a0)
        addq.w  #1,%d2
        dbra    %d3,byte
        dbra    %d4,row
drain:  move.b  (%a0),%d0               | until channel B's transmitter is empty
        btst    #2,%d0
        beq.s   drain
        rts

| Channel B: WR4 x1 mode, one stop bit; WR11 transmit clock from the generator; WR12/WR13 time
| constant 0; WR14 generator on from the processor clock; WR5 8 bits, transmitter on.
setup:  .byte   0x04, 0x04, 0x0B, 0x10, 0x0C, 0x00, 0x0D, 0x00, 0x0E, 0x03, 0x05, 0x68
