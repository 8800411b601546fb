| The SCORPION4 tests' second 68307 program: the serial memories and the clock over the MBUS, then
| a payout from hopper 1 timed by the strobe. The set-up (module window at 0xF00000, chip selects,
| the strobe on vector 0x49) is the first program's.
| Results in RAM:
|   0x400100 strobe count (one per strobe interrupt)
|   0x400108 the eight EEPROM bytes at 0x0120 read back after writing "SC4!" at 0x0123
|   0x400110 clock registers 2-6: seconds, minutes, hours (BCD), day, month
|   0x400118 strobe count when both payout enables were on
|   0x40011C number of payout status edges seen (the hopper stops after the sixth)
|   0x400120 strobe count of each edge of payout status bit 0, one long each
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
        clr.l   0x40011C
        move.w  #0x8000, 0xF00016       | PBCNT: pin 15 is the interrupt request
        move.w  #0x0004, 0xF00022       | LICR2: level 4
        move.b  #0x40, 0xF00027         | PIVR low byte: vectors 0x40-0x4F, on-chip requests on
        move.w  #0x2000, %sr

| ---- MBUS: MBCR 0xF00145, MBSR 0xF00147, MBDR 0xF00149
        move.b  #0x80, 0xF00145         | enabled, idle
        | Write "SC4!" into the EEPROM at 0x0123.
        move.b  #0xB0, 0xF00145         | master, transmit: a start
        moveq   #0xA8-256, %d0
        bsr     txbyte
        moveq   #0x01, %d0              | address high
        bsr     txbyte
        moveq   #0x23, %d0              | address low
        bsr     txbyte
        lea     word, %a0
        moveq   #3, %d2
wrnext: move.b  (%a0)+, %d0
        bsr     txbyte
        dbra    %d2, wrnext
        move.b  #0x80, 0xF00145         | stop
        | Read back eight bytes from 0x0120.
        move.b  #0xB0, 0xF00145
        moveq   #0xA8-256, %d0
        bsr     txbyte
        moveq   #0x01, %d0
        bsr     txbyte
        moveq   #0x20, %d0
        bsr     txbyte
        move.b  #0xB4, 0xF00145         | repeated start
        moveq   #0xA9-256, %d0          | the read address
        bsr     txbyte
        lea     0x400108, %a0
        moveq   #8, %d2
        bsr     rxbytes
        | The clock: registers 2-6 from pointer 2.
        move.b  #0xB0, 0xF00145
        moveq   #0xA2-256, %d0
        bsr     txbyte
        moveq   #0x02, %d0
        bsr     txbyte
        move.b  #0xB4, 0xF00145
        moveq   #0xA3-256, %d0
        bsr     txbyte
        lea     0x400110, %a0
        moveq   #5, %d2
        bsr     rxbytes

| ---- Payout: hopper 1 from PAYEN1, P0-P3 = 0x05, PAYEN2.
        move.b  #0x4D, 0x410310         | PAYEN1
        move.b  #0x05, 0x410300         | P0-P3: hopper 1
        move.b  #0x4D, 0x411310         | PAYEN2: the hopper starts
        move.l  0x400100, 0x400118
        lea     0x400120, %a1
        move.b  0x410241, %d3           | payout status
        andi.b  #1, %d3
watch:  move.b  0x410241, %d0
        andi.b  #1, %d0
        cmp.b   %d3, %d0
        beq.s   watch
        move.b  %d0, %d3
        move.l  0x400100, (%a1)+
        addq.l  #1, 0x40011C
        cmpi.l  #6, 0x40011C
        bne.s   watch
        clr.b   0x410300                | hopper off
        clr.b   0x410310
        clr.b   0x411310
loop:   bra.s   loop

| Sends %d0 and waits for the byte to complete.
txbyte: move.b  %d0, 0xF00149
txwait: btst    #7, 0xF00147
        beq.s   txwait
        rts

| Receives %d2 bytes to (%a0): a first read starts the transfers, each later read takes one byte
| and starts the next; the last byte is read after the stop, which starts nothing.
rxbytes:
        move.b  #0xA0, 0xF00145         | receive
        subq.w  #2, %d2
        tst.b   0xF00149
        bsr.s   rxwait
rxnext: move.b  0xF00149, (%a0)+
        bsr.s   rxwait
        dbra    %d2, rxnext
        move.b  #0x80, 0xF00145         | stop
        move.b  0xF00149, (%a0)+
        rts
rxwait: btst    #7, 0xF00147
        beq.s   rxwait
        rts

strobe: tst.b   0x410290                | acknowledge
        addq.l  #1, 0x400100
        rte

word:   .ascii  "SC4!"
