| PLUTO6 board test program (ColdFire 5206e). Runs from the boot ROM (S-records) or from DRAM
| (binary image: the first two longs are the stack and the start). Sets the clock/data device's
| time and reads the card's IDENTIFY block, turns on the hopper and ticket motors, then loops:
| reads the input word (counting hopper, notch and START edges), lights lamps and LED digits,
| steps reels 0-2 a hundred half-steps and then on to their optos, reads a sector from the card,
| and writes the boot count to the EEPROM on every START press. Hopper and ticket motors stop
| after three pulses each, once the line is back high. It also writes "ZENDRY 6" to the serial
| display lines once, talks ccTalk to the coin acceptor on port 4 through FPGA UART 0 (opens its
| channels, then polls its credit buffer), keeps the first random-number frame arriving on port 1
| through FPGA UART 1, and plays a 256-frame DMA block to the FPGA's sound port over and over.
| No interrupts: the program polls.
|
| Each FPGA bitstream places the register groups elsewhere in the window, and two scatter the
| control registers, so the build assembles the program once per bitstream with these symbols
| given (window offsets); left out, they are the board's own register numbers.
        .ifndef FPGA_COLUMN
        .equ    FPGA_COLUMN, 1          | control register 1: the lamp column
        .endif
        .ifndef FPGA_VOLUME
        .equ    FPGA_VOLUME, 2          | control register 2: the sound volume
        .endif
        .ifndef FPGA_SOUND
        .equ    FPGA_SOUND, 4           | control register 4: the sound port
        .endif
        .ifndef FPGA_LAMPS
        .equ    FPGA_LAMPS, 0x800       | the lamp data group
        .endif
        .ifndef FPGA_SERIAL
        .equ    FPGA_SERIAL, 0x1000     | the serial group (the FPGA UARTs)
        .endif
        .ifndef FPGA_IO
        .equ    FPGA_IO, 0x1800         | the I/O group (inputs, outputs, display lines)
        .endif
        .equ    SRAM, 0x10000000
        .equ    CF, 0x12000000
        .equ    FPGA, 0x20000000
        .equ    MBAR, 0x50000000
        .equ    STACK, SRAM+0x3F000
        .equ    BOOTS, 0                | long: starts since the RAM was cleared
        .equ    LOOPS, 4                | long: main loop passes
        .equ    INPUTW, 8               | long: input word of this pass
        .equ    REELSTEP, 12            | long: reel steps driven
        .equ    REELHOME, 16            | long: reels found at their optos (bit per reel)
        .equ    HOPPULSES, 20           | long: hopper sense pulses seen
        .equ    TICKETS, 24             | long: ticket notches seen
        .equ    CFSUM, 28               | long: sum of the last sector's longs
        .equ    CFREADS, 32             | long: sectors read
        .equ    IDENT, 36               | long: first IDENTIFY word as read
        .equ    EEWRITES, 40            | long: EEPROM writes
        .equ    LASTIN, 44              | long: input word of the last pass
        .equ    PHASE, 48               | long: coil pattern index
        .equ    CFSECT, 52              | long: sector of the last read
        .equ    EEBUF, 56               | 4 bytes: the EEPROM message
        .equ    CCEVENTS, 60            | long: the acceptor's event counter, last credit poll
        .equ    CCCHAN, 64              | long: result A of its newest event (the coin's channel)
        .equ    CCDONE, 68              | long: ccTalk exchanges completed
        .equ    RNGCOUNT, 72            | long: random-number bytes taken, from the first frame start
        .equ    RNGBUF, 76              | 8 bytes: the first random-number frame
        .equ    SNDBLOCKS, 84           | long: sound blocks restarted after their end
        .equ    CCTXPOS, 88             | long: bytes of the current ccTalk frame sent
        .equ    CCLEN, 92               | long: bytes received since it started (echo and reply)
        .equ    CCFRAME, 96             | long: the frame being exchanged (0-2)
        .equ    CCWAIT, 100             | long: passes spent waiting on it
        .equ    CCBUF, 104              | 64 bytes: what came back
        .equ    VARLONGS, 42            | longs from LOOPS to the end of CCBUF
        .equ    SNDBUF, 0x1000          | 256 stereo frames of a square wave

        .text
        .org    0
        .long   STACK
        .long   start

        .org    0x400
start:  move.l  #MBAR+1,%d0
        movec   %d0,%mbar
        lea     MBAR,%a2
        lea     CF,%a3
        lea     FPGA,%a4
        lea     SRAM,%a5
        lea     STACK,%sp
        addq.l  #1,BOOTS(%a5)
        moveq   #4,%d0
        move.b  %d0,FPGA_SERIAL+2(%a4)  | FPGA UART 0 on port 4: ccTalk
        moveq   #1,%d0
        move.b  %d0,FPGA_SERIAL+6(%a4)  | FPGA UART 1 on port 1: random numbers
        lea     LOOPS(%a5),%a0
        moveq   #0,%d0
        moveq   #VARLONGS,%d1
clear:  move.l  %d0,(%a0)+
        subq.l  #1,%d1
        bne.s   clear
        moveq   #-1,%d0
        move.l  %d0,LASTIN(%a5)

        move.b  #0x80,%d0
        move.b  %d0,0x1E8(%a2)          | MBCR: the I2C module on
        lea     clockmsg(%pc),%a0
        bsr     i2cwrite                | the clock reads 0x12345678 from now on

        move.b  #0xEC,%d0
        move.b  %d0,14(%a3)             | IDENTIFY
        bsr     cfwait
        moveq   #0,%d0
        move.w  (%a3),%d0
        move.l  %d0,IDENT(%a5)
        move.l  #255,%d1
ident:  move.w  (%a3),%d0
        subq.l  #1,%d1
        bne.s   ident

        bsr     vfdtext
        bsr     sndstart

        move.b  #0x02,%d0
        move.b  %d0,FPGA_IO+7(%a4)      | output 33: hopper motor
        move.b  #0x10,%d0
        move.b  %d0,FPGA_IO+4(%a4)      | output 60: ticket motor

main:   addq.l  #1,LOOPS(%a5)
        move.l  FPGA_IO(%a4),%d0        | the input word
        move.l  %d0,INPUTW(%a5)
        move.l  LASTIN(%a5),%d1
        move.l  %d0,%d2
        not.l   %d2
        and.l   %d2,%d1                 | lines that went low
        move.l  %d0,LASTIN(%a5)
        btst    #21,%d1
        beq.s   1f
        addq.l  #1,HOPPULSES(%a5)
1:      btst    #4,%d1
        beq.s   2f
        addq.l  #1,TICKETS(%a5)
2:      btst    #2,%d1
        beq.s   3f
        bsr     eewrite
3:      move.l  INPUTW(%a5),%d0
        not.l   %d0
        move.l  %d0,FPGA_LAMPS(%a4)     | column 0: the lines held low
        moveq   #0,%d0
        move.b  %d0,FPGA_COLUMN(%a4)
        move.l  #0x80,%d0
        move.l  %d0,FPGA_LAMPS(%a4)     | column 3: lamp 103 alone
        moveq   #3,%d0
        move.b  %d0,FPGA_COLUMN(%a4)
        move.l  #0x3F065B4F,%d0
        move.l  %d0,FPGA_LAMPS(%a4)     | column 15: the segments of "0123"
        moveq   #15,%d0
        move.b  %d0,FPGA_COLUMN(%a4)
        moveq   #0,%d0
        move.l  %d0,FPGA_LAMPS(%a4)

        move.l  INPUTW(%a5),%d0
        moveq   #3,%d2
        cmp.l   HOPPULSES(%a5),%d2
        bgt.s   4f
        btst    #21,%d0
        beq.s   4f
        moveq   #0,%d2
        move.b  %d2,FPGA_IO+7(%a4)      | three coins out: hopper off
4:      moveq   #3,%d2
        cmp.l   TICKETS(%a5),%d2
        bgt.s   5f
        btst    #4,%d0
        beq.s   5f
        moveq   #0,%d2
        move.b  %d2,FPGA_IO+4(%a4)      | ticket motor off
5:      bsr     reelstep
        bsr     cfread
        bsr     ccserv
        bsr     rngserv
        bsr     sndserv
        bra     main

| Full brightness and "ZENDRY 6" on the display lines (I/O registers 0x100 clock, 0x101 data, 0x102
| enable; all active low).
vfdtext:
        moveq   #1,%d0
        move.b  %d0,FPGA_IO+0x100(%a4)  | clock released
        moveq   #0,%d0
        move.b  %d0,FPGA_IO+0x102(%a4)  | enabled
        lea     vfdmsg(%pc),%a0
        moveq   #9,%d6
1:      moveq   #0,%d1
        move.b  (%a0)+,%d1
        bsr     vfdbyte
        subq.l  #1,%d6
        bne.s   1b
        rts

| One byte (d1), most significant bit first, taken on the clock's release.
vfdbyte:
        moveq   #8,%d2
1:      moveq   #1,%d0
        btst    #7,%d1
        beq.s   2f
        moveq   #0,%d0                  | a one asserts the data line
2:      move.b  %d0,FPGA_IO+0x101(%a4)
        moveq   #0,%d0
        move.b  %d0,FPGA_IO+0x100(%a4)
        moveq   #1,%d0
        move.b  %d0,FPGA_IO+0x100(%a4)
        lsl.l   #1,%d1
        subq.l  #1,%d2
        bne.s   1b
        rts

| The sound block: 256 frames, 32 high and 32 low, at full volume; DMA channel 1 copies it to
| FPGA control register 4.
sndstart:
        lea     SNDBUF(%a5),%a0
        moveq   #0,%d1
1:      move.l  #0x08000800,%d0
        btst    #5,%d1
        beq.s   2f
        move.l  #0xF800F800,%d0
2:      move.l  %d0,(%a0)+
        addq.l  #1,%d1
        cmp.l   #256,%d1
        blt.s   1b
        move.l  #0xFF,%d0
        move.b  %d0,FPGA_VOLUME(%a4)    | volume 15
        lea     SNDBUF(%a5),%a0
        move.l  %a0,0x240(%a2)          | SAR1
        move.l  #FPGA+FPGA_SOUND,%d0
        move.l  %d0,0x244(%a2)          | DAR1
        move.l  #1024,%d0
        move.w  %d0,0x24C(%a2)          | BCR1
        move.l  #0xE060,%d0
        move.w  %d0,0x248(%a2)          | DCR1: start
        rts

| A finished block (DSR1 done) is acknowledged and started again.
sndserv:
        moveq   #0,%d0
        move.b  0x250(%a2),%d0
        btst    #0,%d0
        beq.s   1f
        moveq   #0,%d0
        move.b  %d0,0x250(%a2)
        move.w  %d0,0x248(%a2)
        move.l  #0xE060,%d0
        move.w  %d0,0x248(%a2)
        addq.l  #1,SNDBLOCKS(%a5)
1:      rts

| ccTalk on FPGA UART 0: takes what came back, sends the current frame a byte at a time as the
| transmitter is ready, and once its echo and reply are in moves to the next frame (the credit
| poll, frame 2, repeats). A frame without its reply is sent again after 20,000 passes.
ccserv:
1:      moveq   #0,%d0
        move.b  FPGA_SERIAL(%a4),%d0
        btst    #1,%d0
        beq.s   2f
        moveq   #0,%d1
        move.b  FPGA_SERIAL+1(%a4),%d1
        move.l  CCLEN(%a5),%d2
        cmp.l   #64,%d2
        bge.s   1b
        lea     CCBUF(%a5),%a0
        move.b  %d1,(%a0,%d2.l)
        addq.l  #1,%d2
        move.l  %d2,CCLEN(%a5)
        bra.s   1b
2:      move.l  CCFRAME(%a5),%d3
        lsl.l   #4,%d3
        lea     ccframes(%pc),%a0
        adda.l  %d3,%a0
        moveq   #0,%d4
        move.b  (%a0),%d4               | frame length
        move.l  CCTXPOS(%a5),%d2
        cmp.l   %d4,%d2
        bge.s   3f
        btst    #0,%d0
        beq.s   9f
        move.b  2(%a0,%d2.l),%d1
        move.b  %d1,FPGA_SERIAL+1(%a4)
        addq.l  #1,%d2
        move.l  %d2,CCTXPOS(%a5)
        bra.s   9f
3:      moveq   #0,%d5
        move.b  1(%a0),%d5
        add.l   %d4,%d5                 | echo and reply
        cmp.l   CCLEN(%a5),%d5
        ble.s   4f
        addq.l  #1,CCWAIT(%a5)
        move.l  CCWAIT(%a5),%d1
        cmp.l   #20000,%d1
        blt.s   9f
        bra.s   6f
4:      addq.l  #1,CCDONE(%a5)
        moveq   #2,%d6
        cmp.l   CCFRAME(%a5),%d6
        bne.s   5f
        lea     CCBUF(%a5),%a1
        adda.l  %d4,%a1                 | the reply
        moveq   #0,%d1
        move.b  4(%a1),%d1
        move.l  %d1,CCEVENTS(%a5)
        move.b  5(%a1),%d1
        move.l  %d1,CCCHAN(%a5)
        bra.s   6f
5:      addq.l  #1,CCFRAME(%a5)
6:      moveq   #0,%d1
        move.l  %d1,CCTXPOS(%a5)
        move.l  %d1,CCLEN(%a5)
        move.l  %d1,CCWAIT(%a5)
9:      rts

| Random numbers on FPGA UART 1: counts the bytes from the first frame start (0x9D) on and keeps
| the first frame.
rngserv:
1:      moveq   #0,%d0
        move.b  FPGA_SERIAL+4(%a4),%d0
        btst    #1,%d0
        beq.s   9f
        moveq   #0,%d1
        move.b  FPGA_SERIAL+5(%a4),%d1
        move.l  RNGCOUNT(%a5),%d2
        tst.l   %d2
        bne.s   2f
        cmp.l   #0x9D,%d1
        bne.s   1b
2:      cmp.l   #8,%d2
        bge.s   3f
        lea     RNGBUF(%a5),%a0
        move.b  %d1,(%a0,%d2.l)
3:      addq.l  #1,%d2
        move.l  %d2,RNGCOUNT(%a5)
        bra.s   1b
9:      rts

| One half-step forward for every reel not yet at its opto (after the first hundred).
reelstep:
        move.l  REELSTEP(%a5),%d1
        addq.l  #1,%d1
        move.l  %d1,REELSTEP(%a5)
        move.l  PHASE(%a5),%d2
        addq.l  #1,%d2
        moveq   #7,%d3
        and.l   %d3,%d2
        move.l  %d2,PHASE(%a5)
        lea     coils(%pc),%a0
        moveq   #0,%d3
        move.b  (%a0,%d2.l),%d3
        move.l  REELHOME(%a5),%d4
        cmp.l   #100,%d1
        blt.s   1f
        move.l  INPUTW(%a5),%d5
        moveq   #24,%d6
        lsr.l   %d6,%d5
        moveq   #7,%d6
        and.l   %d6,%d5
        or.l    %d5,%d4
        move.l  %d4,REELHOME(%a5)
1:      moveq   #0,%d5
        btst    #0,%d4
        bne.s   2f
        or.l    %d3,%d5
2:      btst    #1,%d4
        bne.s   3f
        move.l  %d3,%d6
        lsl.l   #4,%d6
        or.l    %d6,%d5
3:      move.b  %d5,FPGA_IO(%a4)
        moveq   #0,%d5
        btst    #2,%d4
        bne.s   4f
        move.l  %d3,%d5
4:      move.b  %d5,FPGA_IO+1(%a4)
        rts

| Reads the next of sectors 0-3 and sums it as longs.
cfread: move.l  CFSECT(%a5),%d0
        addq.l  #1,%d0
        moveq   #3,%d1
        and.l   %d1,%d0
        move.l  %d0,CFSECT(%a5)
        moveq   #1,%d1
        move.b  %d1,4(%a3)              | one sector
        move.b  %d0,6(%a3)
        moveq   #0,%d1
        move.b  %d1,8(%a3)
        move.b  %d1,10(%a3)
        move.b  #0xE0,%d1
        move.b  %d1,12(%a3)             | LBA mode
        move.b  #0x20,%d1
        move.b  %d1,14(%a3)             | READ SECTORS
        bsr     cfwait
        btst    #0,%d0
        bne.s   2f
        moveq   #0,%d2
        move.l  #128,%d1
1:      move.l  (%a3),%d0
        add.l   %d0,%d2
        subq.l  #1,%d1
        bne.s   1b
        move.l  %d2,CFSUM(%a5)
        addq.l  #1,CFREADS(%a5)
2:      rts

| Waits for data request or error; the status in d0 (1, an error, when no card answers).
cfwait: moveq   #0,%d0
1:      move.b  14(%a3),%d0
        tst.l   %d0
        bne.s   3f
        moveq   #1,%d0
        rts
3:      btst    #3,%d0
        bne.s   2f
        btst    #0,%d0
        beq.s   1b
2:      rts

eewrite:
        lea     EEBUF(%a5),%a0
        move.b  #3,%d0
        move.b  %d0,(%a0)
        move.b  #0xA0,%d0
        move.b  %d0,1(%a0)
        move.b  #0x10,%d0
        move.b  %d0,2(%a0)
        move.l  BOOTS(%a5),%d0
        move.b  %d0,3(%a0)
        bsr     i2cwrite
        addq.l  #1,EEWRITES(%a5)
        rts

| Sends a message (a0: its length, then the address byte and the data) as one I2C write.
i2cwrite:
        moveq   #0,%d1
        move.b  (%a0)+,%d1
        move.b  #0xB0,%d0
        move.b  %d0,0x1E8(%a2)          | start, transmit
1:      move.b  (%a0)+,%d0
        move.b  %d0,0x1F0(%a2)
2:      move.b  0x1EC(%a2),%d0
        btst    #1,%d0
        beq.s   2b
        moveq   #0,%d0
        move.b  %d0,0x1EC(%a2)          | clear the byte's flag
        subq.l  #1,%d1
        bne.s   1b
        move.b  #0x90,%d0
        move.b  %d0,0x1E8(%a2)          | stop
        rts

clockmsg:
        .byte   6, 0xC0, 0x00, 0x78, 0x56, 0x34, 0x12
coils:  .byte   8, 0xA, 2, 6, 4, 5, 1, 9
vfdmsg: .byte   0xFF                    | full brightness
        .ascii  "ZENDRY 6"
| ccTalk frames to the coin acceptor (address 2) in 16-byte slots: length, reply length, bytes.
        .balign 16
ccframes:
        .byte   7, 5, 2, 2, 1, 231, 0xFF, 0xFF, 0x16    | modify inhibit status: all channels
        .balign 16
        .byte   6, 5, 2, 1, 1, 228, 1, 0x17             | modify master inhibit: on
        .balign 16
        .byte   5, 16, 2, 0, 1, 229, 0x18               | read buffered credit

        .ifdef  WIDE
        .org    0x80000
        .long   0x57494445              | "WIDE": a byte past 512 KiB
        .endif
