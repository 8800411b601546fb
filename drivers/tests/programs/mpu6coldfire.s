| A small MPU6 game for the ColdFire 5372 board. At boot it programs the chip selects (CS0 the ROM
| at 0, CS1 the battery RAM at 0x40000000, CS2 at 0x50000000, CS3 the FPGA at 0xC0000000), reads
| the clock on the I2C bus and sets it an hour on, and starts a 1 kHz PIT 0 tick and the UART 0
| receive interrupt. Then, woken by each tick, it reads the key rows for key selects 1, 2, 4, 8 and
| 3 through port 6, sums 8 KiB of its ROM, and every fourth wake waits out a frame gap in the PIT
| wait loop the board finds and sends the next Barbus frame. The frames light lamps on a Mux unit at
| id 0 and one at id 1, write "HELLO" to its display, give a Reel6 unit at id 0 a program of 100
| steps, set two of that unit's colour lamps and light two lamps of the AWDS unit, one in both of
| its copies and one in the first only; then opto and position queries follow each other for ever.
| Every reply byte is kept.
|
| RAM layout (battery RAM, kept in the ".ram" file): +0 boots, +4 PIT ticks, +8 frames sent,
| +0x10..+0x14 the key rows of selects 1, 2, 4, 8 and 3, +0x20 reply bytes received, +0x24 the
| last byte, +0x28 the ROM checksum, +0x30 the clock's seconds since 1900 as read at boot
| (little-endian), +0x100 a ring of 256 reply bytes.
|
| With the byte at 0x3FC set (the tests patch it) the program also runs its serial side: the LCD in
| 4-bit form shows "MPU6 SERIAL" and "LCD OK", the FPGA UARTs 1-3 talk ccTalk at 9,600 baud to the
| coin acceptor (coins and master enabled, then its credit buffer polled), hopper 1 (enabled, two
| coins dispensed, then its status polled) and the note validator (notes enabled, then its bill
| buffer polled), a byte each wake; the datapak on the core's UART 2 gets two messages; and the SSI
| sends the frame (0x1000, 0x3000) from its transmit interrupt. More RAM: +0x40 1 once the serial
| side started, +0x44/+0x48/+0x4C bytes received on FPGA UARTs 1-3, +0x50 datapak bytes received,
| +0x54 datapak bytes sent, +0x58 SSI interrupts, +0x60..+0x83 per-port state, +0x400/+0x500/+0x600
| rings of 256 bytes received on FPGA UARTs 1-3, +0x700 the datapak's replies.
        .equ    RAM, 0x40000000
        .equ    CS, 0xFC008000
        .equ    INTC0, 0xFC048000
        .equ    INTC1, 0xFC04C000
        .equ    UART0, 0xFC060000
        .equ    PIT0, 0xFC080000
        .equ    GPIO, 0xFC0A4000
        .equ    I2C, 0xFC058000
        .equ    FPGA, 0xC0000000
        .equ    UART2, 0xFC068000
        .equ    SSI, 0xFC0BC000
        .equ    CCM, 0xFC0A0000

        .text
        .long   0x20007FF0              | supervisor stack in the core's SRAM
        .long   start
        .org    0x168
        .long   uart_isr                | UART 0, interrupt controller 0 source 26
        .org    0x2AC
        .long   pit_isr                 | PIT 0, interrupt controller 1 source 43
        .org    0x2C4
        .long   ssi_isr                 | SSI, interrupt controller 1 source 49
        .org    0x3FC
        .byte   0                       | the serial side runs when this is set
        .org    0x400
start:
        move.l  #0x20000001,%d0
        movec   %d0,%rambar
        lea     CS,%a0
        moveq   #0,%d0
        move.l  %d0,(%a0)               | CSAR0: the ROM at 0
        move.l  #0x007F0001,%d0
        move.l  %d0,4(%a0)              | CSMR0: 8 MiB
        move.l  #0x0500,%d0
        move.l  %d0,8(%a0)              | CSCR0: one wait state, auto-acknowledge
        move.l  %d0,20(%a0)             | CSCR1 the same
        move.l  #0x40000000,%d0
        move.l  %d0,12(%a0)             | CSAR1: the RAM
        move.l  #0x00070001,%d0
        move.l  %d0,16(%a0)             | CSMR1: 512 KiB
        move.l  #0x50000000,%d0
        move.l  %d0,24(%a0)             | CSAR2: the RAM's last 128 KiB again
        move.l  #0x00010001,%d0
        move.l  %d0,28(%a0)             | CSMR2: 128 KiB
        move.l  #0xC0000000,%d0
        move.l  %d0,36(%a0)             | CSAR3: the FPGA
        moveq   #1,%d0
        move.l  %d0,40(%a0)             | CSMR3: 64 KiB
        lea     RAM,%a5
        addq.l  #1,(%a5)                | one more boot
        | UART 0: 8 bits, RTS dropped at the end of each frame, receive interrupt on.
        lea     UART0,%a1
        moveq   #0x20,%d0
        move.b  %d0,8(%a1)
        moveq   #0x30,%d0
        move.b  %d0,8(%a1)
        moveq   #0x10,%d0
        move.b  %d0,8(%a1)
        moveq   #0x13,%d0
        move.b  %d0,(%a1)
        moveq   #0x27,%d0
        move.b  %d0,(%a1)
        move.l  #0xDD,%d0
        move.b  %d0,4(%a1)
        moveq   #0,%d0
        move.b  %d0,0x18(%a1)
        moveq   #22,%d0
        move.b  %d0,0x1C(%a1)
        moveq   #2,%d0
        move.b  %d0,0x14(%a1)           | UIMR: receiver ready
        moveq   #1,%d0
        move.b  %d0,8(%a1)              | receiver on
        | The clock on the I2C bus (address 1): registers 16-19 read, then set an hour on.
        lea     I2C,%a1
        move.l  #0x80,%d0
        move.b  %d0,8(%a1)              | enabled
        move.l  #0xB0,%d0
        move.b  %d0,8(%a1)              | master transmitter: a start
        moveq   #2,%d0
        bsr     i2ctx                   | the clock, to write
        moveq   #16,%d0
        bsr     i2ctx                   | its register pointer
        move.l  #0xB4,%d0
        move.b  %d0,8(%a1)              | a repeated start
        moveq   #3,%d0
        bsr     i2ctx                   | the clock, to read
        move.l  #0xA0,%d0
        move.b  %d0,8(%a1)              | receiver
        move.b  0x10(%a1),%d0           | the first byte's transfer
        bsr     i2cwait
        lea     0x30(%a5),%a0
        moveq   #4,%d3
1:      move.b  0x10(%a1),%d0           | this byte, and the next one's transfer
        move.b  %d0,(%a0)+
        bsr     i2cwait
        subq.l  #1,%d3
        bne.s   1b
        move.l  #0x80,%d0
        move.b  %d0,8(%a1)              | a stop
        moveq   #0,%d1                  | the time read, little-endian, and an hour on
        move.b  0x33(%a5),%d1
        lsl.l   #8,%d1
        move.b  0x32(%a5),%d1
        lsl.l   #8,%d1
        move.b  0x31(%a5),%d1
        lsl.l   #8,%d1
        move.b  0x30(%a5),%d1
        addi.l  #3600,%d1
        move.l  #0xB0,%d0
        move.b  %d0,8(%a1)
        moveq   #2,%d0
        bsr     i2ctx
        moveq   #12,%d0
        bsr     i2ctx                   | registers 12-15: the time to set
        moveq   #4,%d3
2:      move.l  %d1,%d0
        bsr     i2ctx
        lsr.l   #8,%d1
        subq.l  #1,%d3
        bne.s   2b
        move.l  #0x80,%d0
        move.b  %d0,8(%a1)
        | Interrupt levels: UART 0 at 2, PIT 0 at 3; every source unmasked.
        lea     INTC0,%a3
        moveq   #2,%d0
        move.b  %d0,0x5A(%a3)
        moveq   #0x40,%d0
        move.b  %d0,0x1D(%a3)
        lea     INTC1,%a3
        moveq   #3,%d0
        move.b  %d0,0x6B(%a3)
        moveq   #0x40,%d0
        move.b  %d0,0x1D(%a3)
        | PIT 0: prescaler 2, modulus 40000: one tick a millisecond at 80 MHz.
        lea     PIT0,%a4
        move.l  #39999,%d0
        move.w  %d0,2(%a4)
        move.l  #0x010B,%d0
        move.w  %d0,(%a4)
        | Port 6 drives the key select: pins 2-5 outputs.
        lea     GPIO,%a2
        moveq   #0x3C,%d0
        move.b  %d0,0x1A(%a2)
        moveq   #0,%d7                  | the tick last handled
        moveq   #0,%d6                  | the next frame
        moveq   #4,%d5                  | wakes to the next frame
        moveq   #0,%d0
        move.b  0x1003FC,%d0
        beq.s   1f
        bsr     serialinit
1:      move.w  #0x2000,%sr

main:
        stop    #0x2000
        move.l  4(%a5),%d0
        cmp.l   %d7,%d0
        beq.s   main
        move.l  %d0,%d7
        | The key rows: select, read the row, store.
        lea     keysel,%a0
        lea     0x10(%a5),%a1
        moveq   #5,%d3
1:      move.b  (%a0)+,%d0
        move.b  %d0,6(%a2)
        move.b  FPGA+0x0A,%d0
        move.b  %d0,(%a1)+
        subq.l  #1,%d3
        bne.s   1b
        | A game's busy part: a checksum over 8 KiB of the program ROM every tick.
        lea     0x100000,%a0
        move.l  #2048,%d3
        moveq   #0,%d4
5:      add.l   (%a0)+,%d4
        subq.l  #1,%d3
        bne.s   5b
        move.l  %d4,0x28(%a5)
        tst.l   0x40(%a5)
        beq.s   6f
        bsr     serial
6:      subq.l  #1,%d5                  | a frame every fourth wake
        bgt.s   main
        moveq   #4,%d5
        bsr     gap
        bsr     sendnext
        bra.s   main

| A frame gap of 10,000 PIT counts (a quarter of a tick), in the wait loop the board recognises.
gap:
        move.w  PIT0+4,%d1
        andi.l  #0xFFFF,%d1
        move.l  #10000,%d2
        .word   0x207C, 0xFC08, 0x0004  | movea.l #0xFC080004,%a0
        .word   0x3010                  | move.w (%a0),%d0
        .word   0x0280, 0x0000, 0xFFFF  | andi.l #0xFFFF,%d0
        .word   0x2241                  | movea.l %d1,%a1
        .word   0x93C0                  | suba.l %d0,%a1
        .word   0x4A89                  | tst.l %a1
        .word   0x6C0E                  | bge.s past the wrap
        .word   0x5588                  | subq.l #2,%a0: the modulus register
        .word   0x3010                  | move.w (%a0),%d0
        .word   0x0280, 0x0000, 0xFFFF  | andi.l #0xFFFF,%d0
        .word   0x43F1, 0x0801          | lea 1(%a1,%d0.l),%a1
        .word   0xB489                  | cmp.l %a1,%d2
        .word   0x6ED8                  | bgt.s back to the loop's head
        rts

| The next frame of the table: the set-up frames once, then the two queries in turn.
sendnext:
        lea     frames,%a0
        move.l  %d6,%d0
        asl.l   #4,%d0
        adda.l  %d0,%a0
        addq.l  #1,%d6
        moveq   #8,%d0
        cmp.l   %d0,%d6
        blt.s   1f
        moveq   #6,%d6
1:      addq.l  #1,8(%a5)
        | Transmitter on, RTS up, the bytes (a 0x7F after the first twice), wait until empty,
        | transmitter off: the RTS drop ends the frame.
        lea     UART0,%a1
        moveq   #4,%d0
        move.b  %d0,8(%a1)
        moveq   #1,%d0
        move.b  %d0,0x38(%a1)
        moveq   #0,%d3
        move.b  (%a0)+,%d3              | length
        moveq   #0,%d4                  | bytes sent
2:      moveq   #0,%d0
        move.b  (%a0)+,%d0
        bsr     txbyte
        tst.l   %d4
        beq.s   3f
        moveq   #0x7F,%d1
        cmp.l   %d1,%d0
        bne.s   3f
        bsr     txbyte
3:      addq.l  #1,%d4
        cmp.l   %d3,%d4
        blt.s   2b
4:      move.b  4(%a1),%d1
        btst    #3,%d1
        beq.s   4b
        moveq   #8,%d1
        move.b  %d1,8(%a1)
        rts
txbyte:
        move.b  4(%a1),%d1
        btst    #2,%d1
        beq.s   txbyte
        move.b  %d0,0x0C(%a1)
        rts

| One I2C byte sent, and its end waited for.
i2ctx:
        move.b  %d0,0x10(%a1)
i2cwait:
        move.b  0xC(%a1),%d0
        btst    #1,%d0
        beq.s   i2cwait
        moveq   #0,%d0
        move.b  %d0,0xC(%a1)
        rts

pit_isr:
        move.l  %d0,-(%sp)
        move.l  #0x010F,%d0
        move.w  %d0,PIT0
        addq.l  #1,RAM+4
        move.l  (%sp)+,%d0
        rte

uart_isr:
        lea     -12(%sp),%sp
        movem.l %d0-%d1/%a0,(%sp)
        lea     UART0,%a0
1:      move.b  4(%a0),%d0
        btst    #0,%d0
        beq.s   2f
        move.b  0x0C(%a0),%d0
        move.l  RAM+0x20,%d1
        andi.l  #0xFF,%d1
        lea     RAM+0x100,%a0
        move.b  %d0,(%a0,%d1.l)
        lea     UART0,%a0
        addq.l  #1,RAM+0x20
        move.b  %d0,RAM+0x24
        bra.s   1b
2:      movem.l (%sp),%d0-%d1/%a0
        lea     12(%sp),%sp
        rte

| ---- the serial side -------------------------------------------------------------------------

serialinit:
        moveq   #1,%d0
        move.l  %d0,0x40(%a5)
        | The LCD: port 9 bit 4 its strobe, port 10 bit 5 its register select, both low first.
        moveq   #0,%d0
        move.b  %d0,9(%a2)
        move.b  %d0,0x0A(%a2)
        moveq   #0x10,%d0
        move.b  %d0,0x1D(%a2)
        moveq   #0x20,%d0
        move.b  %d0,0x1E(%a2)
        moveq   #0x20,%d0               | function set in 8-bit form: the 4-bit interface
        moveq   #0,%d1
        bsr     lcdnib
        lea     lcdtext,%a0
2:      moveq   #0,%d1
        move.b  (%a0)+,%d1
        cmpi.l  #0xFF,%d1
        beq.s   3f
        moveq   #0,%d0
        move.b  (%a0)+,%d0
        bsr     lcdbyte
        bra.s   2b
3:      | FPGA UARTs 1-3: 9,600 baud, transmitter on.
        lea     FPGA,%a1
        moveq   #0x42,%d0
        move.b  %d0,0x20(%a1)
        move.b  %d0,0x30(%a1)
        move.b  %d0,0x40(%a1)
        | The core's UART 2 for the datapak.
        lea     UART2,%a1
        moveq   #0x20,%d0
        move.b  %d0,8(%a1)
        moveq   #0x30,%d0
        move.b  %d0,8(%a1)
        moveq   #0x10,%d0
        move.b  %d0,8(%a1)
        moveq   #0x13,%d0
        move.b  %d0,(%a1)
        moveq   #0x07,%d0
        move.b  %d0,(%a1)
        move.l  #0xDD,%d0
        move.b  %d0,4(%a1)
        moveq   #0,%d0
        move.b  %d0,0x18(%a1)
        moveq   #22,%d0
        move.b  %d0,0x1C(%a1)
        moveq   #5,%d0
        move.b  %d0,8(%a1)              | receiver and transmitter on
        | The SSI at level 5: 16-bit words, two slots a frame, some 14.6 kHz.
        lea     INTC1,%a1
        moveq   #5,%d0
        move.b  %d0,0x71(%a1)
        lea     CCM,%a1
        moveq   #0x10,%d0
        move.w  %d0,0x10(%a1)
        moveq   #2,%d0
        move.w  %d0,0x12(%a1)
        lea     SSI,%a1
        move.l  #0x220,%d0
        move.l  %d0,0x1C(%a1)
        move.l  #0x4E1FF,%d0
        move.l  %d0,0x24(%a1)
        move.l  #0x81000,%d0
        move.l  %d0,0x18(%a1)
        move.l  #0x103,%d0
        move.l  %d0,0x10(%a1)
        rts

| One LCD strobe: d0 the value on data lines 7-2, d1 the register select.
lcdnib:
        move.l  %d1,-(%sp)
        lsl.l   #5,%d1
        move.b  %d1,0x0A(%a2)
        move.l  %d0,%d1
        lsr.l   #2,%d1
        move.b  %d1,6(%a2)
        moveq   #0x10,%d1
        move.b  %d1,9(%a2)
        moveq   #0,%d1
        move.b  %d1,9(%a2)
        move.l  (%sp)+,%d1
        rts
| One LCD byte in d0, high nibble first.
lcdbyte:
        move.l  %d0,-(%sp)
        andi.l  #0xF0,%d0
        bsr.s   lcdnib
        move.l  (%sp),%d0
        lsl.l   #4,%d0
        andi.l  #0xF0,%d0
        bsr.s   lcdnib
        move.l  (%sp)+,%d0
        rts

| Each wake: what the three ccTalk wires and the datapak received is kept, and each sends its
| script's next byte.
serial:
        lea     -24(%sp),%sp
        movem.l %d0-%d3/%a0-%a1,(%sp)
        moveq   #1,%d3
1:      bsr     ccport
        addq.l  #1,%d3
        moveq   #4,%d0
        cmp.l   %d0,%d3
        blt.s   1b
        lea     UART2,%a1
2:      move.b  4(%a1),%d0
        btst    #0,%d0
        beq.s   3f
        move.b  0x0C(%a1),%d0
        move.l  0x50(%a5),%d1
        andi.l  #0xFF,%d1
        lea     0x700(%a5),%a0
        move.b  %d0,(%a0,%d1.l)
        addq.l  #1,0x50(%a5)
        bra.s   2b
3:      move.l  0x54(%a5),%d1
        moveq   #pakend-pakscript,%d0
        cmp.l   %d0,%d1
        bge.s   4f
        move.b  4(%a1),%d0
        btst    #2,%d0
        beq.s   4f
        lea     pakscript,%a0
        move.b  (%a0,%d1.l),%d0
        move.b  %d0,0x0C(%a1)
        addq.l  #1,0x54(%a5)
4:      movem.l (%sp),%d0-%d3/%a0-%a1
        lea     24(%sp),%sp
        rts

| FPGA UART d3 (1-3): its received bytes into its ring; then, unless it waits for a reply, the
| next byte of its script. A script is frames of a length byte and the bytes; length 0 goes back
| to the offset in the byte after it.
ccport:
        move.l  %d3,%d0
        lsl.l   #4,%d0
        lea     FPGA+0x10,%a1
        adda.l  %d0,%a1
        move.l  %d3,%d2
        lsl.l   #8,%d2
        lea     0x300(%a5),%a0
        adda.l  %d2,%a0
        move.l  %d3,%d2
        lsl.l   #2,%d2
5:      move.b  2(%a1),%d0
        btst    #7,%d0
        beq.s   6f
        move.b  4(%a1),%d0
        move.l  0x40(%a5,%d2.l),%d1
        andi.l  #0xFF,%d1
        move.b  %d0,(%a0,%d1.l)
        move.l  0x40(%a5,%d2.l),%d1
        addq.l  #1,%d1
        move.l  %d1,0x40(%a5,%d2.l)
        bra.s   5b
6:      move.l  0x5C(%a5,%d2.l),%d0     | wakes still to wait
        beq.s   7f
        subq.l  #1,%d0
        move.l  %d0,0x5C(%a5,%d2.l)
        rts
7:      move.b  2(%a1),%d0
        btst    #6,%d0
        beq.s   9f
        lea     scripts-4,%a0
        move.l  (%a0,%d2.l),%a0
        move.l  0x68(%a5,%d2.l),%d1     | the script position
        move.l  0x74(%a5,%d2.l),%d0     | bytes left of the frame
        bne.s   8f
        moveq   #0,%d0
        move.b  (%a0,%d1.l),%d0
        addq.l  #1,%d1
        tst.l   %d0
        bne.s   8f
        move.b  (%a0,%d1.l),%d1         | back to the loop
        andi.l  #0xFF,%d1
        moveq   #0,%d0
        move.b  (%a0,%d1.l),%d0
        addq.l  #1,%d1
8:      move.l  %d0,-(%sp)
        move.b  (%a0,%d1.l),%d0
        move.b  %d0,3(%a1)
        addq.l  #1,%d1
        move.l  %d1,0x68(%a5,%d2.l)
        move.l  (%sp)+,%d0
        subq.l  #1,%d0
        move.l  %d0,0x74(%a5,%d2.l)
        bne.s   9f
        moveq   #40,%d0                 | a frame sent: 40 ms for its reply
        move.l  %d0,0x5C(%a5,%d2.l)
9:      rts

ssi_isr:
        move.l  %d0,-(%sp)
        move.l  %a0,-(%sp)
        lea     SSI,%a0
        move.l  #0x1000,%d0
        move.l  %d0,(%a0)
        move.l  #0x3000,%d0
        move.l  %d0,4(%a0)
        addq.l  #1,RAM+0x58
        move.l  (%sp)+,%a0
        move.l  (%sp)+,%d0
        rte

keysel: .byte   0x04, 0x08, 0x10, 0x20, 0x0C
| LCD writes: register select, byte; 0xFF ends.
lcdtext:
        .byte   0, 0x28, 0, 0x01, 0, 0x06, 0, 0x0C
        .byte   1, 'M', 1, 'P', 1, 'U', 1, '6', 1, ' ', 1, 'S', 1, 'E', 1, 'R', 1, 'I', 1, 'A', 1, 'L'
        .byte   0, 0xC0, 1, 'L', 1, 'C', 1, 'D', 1, ' ', 1, 'O', 1, 'K', 0xFF
| The datapak: a short message and one of type 0x70 with two bytes, each with its check byte.
pakscript:
        .byte   0x10, 0x10, 0x70, 0x02, 0x41, 0x42, 0xF5
pakend:
| ccTalk scripts: coin acceptor at 2, hopper 1 at 3, note validator at 40.
coinscript:
        .byte   7, 0x02, 0x02, 0x01, 0xE7, 0xFF, 0xFF, 0x16      | every coin enabled
        .byte   6, 0x02, 0x01, 0x01, 0xE4, 0x01, 0x17            | master enable
        .byte   5, 0x02, 0x00, 0x01, 0xE5, 0x18                  | read the credit buffer, at 15
        .byte   0, 15
hopscript:
        .byte   6, 0x03, 0x01, 0x01, 0xA4, 0xA5, 0xB2            | enable
        .byte   9, 0x03, 0x04, 0x01, 0xA7, 0x03, 0x4D, 0x3C, 0x02, 0xC3 | pay two
        .byte   5, 0x03, 0x00, 0x01, 0xA6, 0x56                  | dispense status, at 17
        .byte   0, 17
notescript:
        .byte   7, 0x28, 0x02, 0x01, 0xE7, 0xFF, 0xFF, 0xF0      | every note enabled
        .byte   6, 0x28, 0x01, 0x01, 0xE4, 0x01, 0xF1            | master enable
        .byte   5, 0x28, 0x00, 0x01, 0x9F, 0x38                  | read the bill buffer, at 15
        .byte   0, 15
        .balign 4
scripts:
        .long   coinscript, hopscript, notescript
        .balign 16
| Frames of 16 bytes: the length, then the bytes with their CRC.
frames:
        .byte   10, 0x7F, 0x00, 0xB5, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x49, 0xCD, 0, 0, 0, 0, 0
        .byte   10, 0x7F, 0x01, 0xA5, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x5B, 0xD4, 0, 0, 0, 0, 0
        .byte   11, 0x7F, 0x90, 0x96, 0x83, 0x01, 0x96, 0x00, 0x63, 0x87, 0x18, 0x41, 0, 0, 0, 0
        .byte   10, 0x7F, 0x02, 0xB5, 0x00, 0x00, 0x80, 0x00, 0x0F, 0x6A, 0x49, 0, 0, 0, 0, 0
        .byte   15, 0x7F, 0x91, 0xEA, 0xF0, 0x11, 0x22, 0x33, 0xFF, 0xF0, 0x44, 0x55, 0x66, 0x80, 0x13, 0xF0
        .byte   9, 0x7F, 0xA0, 0xE4, 0x80, 0x80, 0xC0, 0x80, 0x11, 0x25, 0, 0, 0, 0, 0, 0
        .byte   5, 0x7F, 0x90, 0x70, 0x93, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        .byte   5, 0x7F, 0x91, 0xA0, 0x93, 0x37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
