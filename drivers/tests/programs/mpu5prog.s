| MPU5 board test program (CPU32). Programs the 68340 chip selects the way the board wires them
| (ROM on CS0, the I/O page on CS1, RAM on CS2), then runs the part the test picks with the
| selector byte at SEL: 0 the DUART timer interrupt, 1 switches, lamps, a meter pulse and the
| alphanumeric display, 2 Barbus frames to a display, lamps and a reel node, 3 sound commands,
| 4 everything at once for ever (the benchmark's load).
        .equ    MBAR, 0x00FFF000
        .equ    IO, 0x00A00000
        .equ    DUART, IO+0xE0
        .equ    ASIC, IO+0xF0
        .equ    RAM, 0x00900000
        .equ    SEL, 0x10000            | selector byte (the test patches it)
        .equ    HOLD, 0x10004           | meter hold loop count (long)
        .equ    TUNE, 0x10008           | sound identifier (long)
        .equ    TICKS, RAM+0            | long: DUART timer interrupts taken
        .equ    LEVEL, RAM+4            | word: SR inside the handler
        .equ    SW, RAM+8               | 4 bytes: switch columns 1-4 read back
        .equ    PHASE, RAM+12           | long: progress marker
        .equ    RES, RAM+16             | 8 bytes: sound command results
        .equ    BLK, RAM+0x100          | the sound command block

        .text
        .org    0
        .long   RAM+0x8000              | initial SSP
        .long   start                   | initial PC
        .org    23*4
        .long   BLK                     | vector 23: the sound command block
        .org    0x40*4
        .long   duart_handler           | vector 0x40

        .org    0x400
start:  moveq   #7,%d0
        movec   %d0,%dfc
        move.l  #MBAR+1,%d0
        moves.l %d0,0x0003FF00
        lea     MBAR,%a0
        move.l  #0x007FFFF0,0x40(%a0)   | CS0 mask: 8 MB
        move.l  #0x00000001,0x44(%a0)   | CS0 base 0, valid
        move.l  #0x000000F0,0x48(%a0)   | CS1 mask: 256 bytes
        move.l  #IO+1,0x4C(%a0)         | CS1 base: the I/O page
        move.l  #0x0000FFF0,0x50(%a0)   | CS2 mask: 64 KB
        move.l  #RAM+1,0x54(%a0)        | CS2 base: RAM
        lea     RAM+0x8000,%sp
        clr.l   TICKS
        clr.l   PHASE
        move.b  SEL,%d0
        cmp.b   #1,%d0
        beq     panel
        cmp.b   #2,%d0
        beq     barbus
        cmp.b   #3,%d0
        beq     sound
        cmp.b   #4,%d0
        beq     bench

| ---- 0: the DUART counter in timer mode, interrupting once a period
timer:  bsr     timer_on
1:      bra.s   1b

timer_on:
        lea     DUART,%a1
        move.b  #0x40,12(%a1)           | IVR
        move.b  #0x60,4(%a1)            | ACR: timer mode, crystal
        move.b  #0x01,6(%a1)            | CTUR
        move.b  #0x00,7(%a1)            | CTLR: 256 crystal periods a half cycle
        move.b  #0x08,5(%a1)            | IMR: counter ready
        andi.w  #0xF8FF,%sr
        rts

| ---- 4: the timer running, the lamp matrix strobed and the Barbus frames sent, for ever
bench:  bsr     timer_on
        lea     MBAR+0x700,%a1
        move.b  #0x13,0x10(%a1)
        move.b  #0xCC,0x11(%a1)
        move.b  #0x05,0x12(%a1)
15:     lea     ASIC,%a1
        moveq   #7,%d4
        move.b  #0xFE,%d5
16:     move.b  %d5,5(%a1)              | one column after the other
        move.b  %d4,1(%a1)
        rol.b   #1,%d5
        dbra    %d4,16b
        move.b  #0xFF,5(%a1)
        lea     MBAR+0x700,%a1
        bsr     send_frames
        bra.s   15b

duart_handler:
        addq.l  #1,TICKS
        move.w  %sr,LEVEL
        tst.b   DUART+15                | stop-counter command: clears the ready bit
        rte

| ---- 1: switches, lamps, a meter pulse, the alphanumeric display
panel:  lea     ASIC,%a1
        lea     SW,%a2
        move.b  #0xFE,5(%a1)            | column 1
        move.b  13(%a1),(%a2)+
        move.b  #0xFD,5(%a1)
        move.b  13(%a1),(%a2)+
        move.b  #0xFB,5(%a1)
        move.b  13(%a1),(%a2)+
        move.b  #0xF7,5(%a1)
        move.b  13(%a1),(%a2)+
        move.b  #0xFF,5(%a1)
        move.l  #1,PHASE
        move.b  #0xFB,5(%a1)            | column 3: lamps 16-23
        move.b  #0x81,1(%a1)            | lamps 16 and 23
        move.w  #200,%d1
2:      dbra    %d1,2b
        move.b  #0xFF,5(%a1)            | no column: the strobe period closes
        move.l  #2,PHASE
        move.b  #0x01,9(%a1)            | meter 0 on
        move.l  HOLD,%d1
3:      subq.l  #1,%d1
        bne.s   3b
        move.b  #0x00,9(%a1)            | meter 0 off
        move.l  #3,PHASE
        lea     DUART,%a1
        move.b  #0x20,14(%a1)           | display reset line low
        move.b  #0x20,15(%a1)           | and high again
        move.b  #0x40,14(%a1)           | clock low
        move.b  #'H',%d0
        bsr     alpha_byte
        move.b  #'I',%d0
        bsr     alpha_byte
        move.l  #4,PHASE
4:      bra.s   4b

| One byte to the display, most significant bit first: data on output bit 7, a falling edge of
| output bit 6 takes it (the output pins are the complement of the register bits).
alpha_byte:
        moveq   #7,%d2
5:      btst    #7,%d0
        beq.s   6f
        move.b  #0x80,15(%a1)
        bra.s   7f
6:      move.b  #0x80,14(%a1)
7:      move.b  #0x40,15(%a1)           | clock high
        move.b  #0x40,14(%a1)           | clock low: the bit is taken
        lsl.b   #1,%d0
        dbra    %d2,5b
        rts

| ---- 2: Barbus frames on serial channel A
barbus: lea     MBAR+0x700,%a1
        move.b  #0x13,0x10(%a1)         | MR1A: 8 bits, no parity
        move.b  #0xCC,0x11(%a1)         | CSRA: 19,200 baud both ways
        move.b  #0x05,0x12(%a1)         | CRA: receiver and transmitter on
        bsr     send_frames
        move.l  #0x100,PHASE
13:     bra.s   13b

| Each frame of the list as one burst with its CRC worked out here (CRC-16, reflected 0xA001,
| register started at 0xFFFF, over every byte after the 0x7F; a CRC byte of 0x7F goes twice),
| then a pause (a1: the serial module).
send_frames:
        lea     frames,%a2
8:      move.b  (%a2)+,%d3              | frame length with its two CRC places, 0 ends
        beq.s   11f
        subq.b  #2,%d3
        move.w  #0xFFFF,%d6
        move.b  (%a2)+,%d0              | the 0x7F
        bsr     tx_byte
        subq.b  #1,%d3
9:      move.b  (%a2)+,%d0
        bsr     tx_byte
        bsr     crc_byte
        subq.b  #1,%d3
        bne.s   9b
        addq.l  #2,%a2                  | past the list's CRC places
        move.b  %d6,%d0
        bsr     tx_escaped
        move.w  %d6,%d0
        lsr.w   #8,%d0
        bsr     tx_escaped
10:     btst    #3,0x11(%a1)            | TxEMT: the burst has gone
        beq.s   10b
        move.w  #400,%d1
12:     dbra    %d1,12b
        addq.l  #1,PHASE
        bra.s   8b
11:     rts

tx_byte:
19:     btst    #2,0x11(%a1)            | TxRDY
        beq.s   19b
        move.b  %d0,0x13(%a1)
        rts

tx_escaped:
        bsr     tx_byte
        cmp.b   #0x7F,%d0
        bne.s   20f
        bsr     tx_byte
20:     rts

| d6 = CRC of d6 and the byte in d0 (d2 used).
crc_byte:
        moveq   #0,%d2
        move.b  %d0,%d2
        eor.w   %d2,%d6
        moveq   #7,%d2
21:     lsr.w   #1,%d6
        bcc.s   22f
        eori.w  #0xA001,%d6
22:     dbra    %d2,21b
        rts

frames:
        | display unit 0: "ABC"
        .byte   8, 0x7F, 0x00, 0xA3, 'A', 'B', 'C', 0x00, 0x00
        | lamps of unit 0: no segment run, then column 0 rows 0 and 2
        .byte   10, 0x7F, 0x00, 0xB5, 0x00, 0x00, 0x80, 0x00, 0x05, 0x00, 0x00
        | reel node 0 channel 0: step +2, wait 2, loop 16 times, end
        .byte   12, 0x7F, 0x10, 0x97, 0x00, 0x84, 0x02, 0x96, 0x00, 0x10, 0x87, 0x00, 0x00
        .byte   0
        .even

| ---- 3: sound commands 8, 9, 7 and 1 on channel 1, after the two handshake commands
sound:  lea     ASIC,%a1
        lea     BLK,%a2
        lea     RES,%a3
        clr.b   (%a2)
        move.b  #0x40,11(%a1)           | handshake 1
        move.b  1(%a1),(%a3)+
        move.b  #0x00,11(%a1)
        move.b  #0x40,11(%a1)           | handshake 2
        move.b  1(%a1),(%a3)+
        move.b  #0x00,11(%a1)
        move.b  #0x28,(%a2)             | channel 1, left level
        move.b  #0x40,14(%a2)
        bsr     command
        move.b  #0x29,(%a2)             | channel 1, right level
        move.b  #0x20,16(%a2)
        bsr     command
        move.b  #0x27,(%a2)             | channel 1, rate code 3
        move.b  #3,1(%a2)
        bsr     command
        move.b  #0x21,(%a2)             | channel 1, play
        move.l  TUNE,2(%a2)
        bsr     command
        move.l  #0x200,PHASE
14:     bra.s   14b

command:
        move.b  #0x40,11(%a1)
        move.b  1(%a1),(%a3)+
        move.b  #0x00,11(%a1)
        rts
