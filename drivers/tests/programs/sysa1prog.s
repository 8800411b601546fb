| ASTRASYSA1 board test program (CPU32). Places the chip selects the way the board wires them
| (ROM on CS0, RAM on CS1, the FPGA on CS2, the sound chip on CS3) and runs the part the test
| picks with the selector byte at SEL: 0 the periodic timer, 1 switches, coins, reels, lamps,
| meters, a hopper and both displays, 2 the ADPCM voice by DMA with the volume duty on timer 1,
| 3 a watchdog left to expire, 4 a reset through port B, 5 the timer, voice and lamp
| multiplexing together for ever (the benchmark's load).
        .equ    MBAR, 0x00FFF000
        .equ    RAM, 0x00900000
        .equ    FPGA, 0x00A00000
        .equ    YMZ, 0x00B00000
        .equ    SEL, 0x10000            | selector byte (the test patches it)
        .equ    VOICE, 0x11000          | ADPCM bytes the voice plays
        .equ    BOOTS, RAM+0            | long: boots counted (RAM outlives a reset)
        .equ    TICKS, RAM+4            | long: periodic interrupts taken
        .equ    COIN, RAM+8             | byte: coin routing read back
        .equ    SW, RAM+9               | byte: input group 5 read back
        .equ    STEPS, RAM+12           | long: reel steps until the opto showed
        .equ    PHASE, RAM+16           | long: progress marker

        .text
        .org    0
        .long   RAM+0x8000              | initial SSP
        .long   start                   | initial PC
        .org    0x40*4
        .long   pit_handler             | vector 0x40

        .org    0x400
start:  moveq   #7,%d0
        movec   %d0,%dfc
        move.l  #MBAR+1,%d0
        moves.l %d0,0x0003FF00
        lea     MBAR,%a0
        move.l  #0x007FFFF0,0x40(%a0)   | CS0 mask: 8 MB
        move.l  #0x00000001,0x44(%a0)   | CS0 base 0, valid
        move.l  #0x0000FFF0,0x48(%a0)   | CS1 mask: 64 KB
        move.l  #RAM+1,0x4C(%a0)        | CS1 base: RAM
        move.l  #0x0000FFF0,0x50(%a0)   | CS2 mask: 64 KB
        move.l  #FPGA+1,0x54(%a0)       | CS2 base: the FPGA
        move.l  #0x000000F0,0x58(%a0)   | CS3 mask: 256 bytes
        move.l  #YMZ+1,0x5C(%a0)        | CS3 base: the sound chip
        lea     RAM+0x8000,%sp
        addq.l  #1,BOOTS
        clr.l   TICKS
        clr.l   PHASE
        lea     FPGA,%a1
        move.b  SEL,%d0
        cmp.b   #1,%d0
        beq     panel
        cmp.b   #2,%d0
        beq     voice
        cmp.b   #3,%d0
        beq     watchdog
        cmp.b   #4,%d0
        beq     portb
        cmp.b   #5,%d0
        beq     bench

| ---- 0: the periodic timer at level 6, 8 counts of 1,024 cycles a period
timer:  bsr     pit_on
1:      bra.s   1b

pit_on: lea     MBAR,%a0
        move.w  #0x0640,0x22(%a0)       | PICR: level 6, vector 0x40
        move.w  #0x0008,0x24(%a0)       | PITR: 8 counts
        andi.w  #0xF8FF,%sr
        rts

pit_handler:
        addq.l  #1,TICKS
        rte

| ---- 1: the panel
panel:  move.b  #0x0C,0x25(%a1)         | xcrb: coin routing on, duty writes allowed
        move.b  #2,0x2A(%a1)            | coin route 2
        move.b  #5,0x26(%a1)            | pwm 5
        move.b  0x22(%a1),COIN
        move.b  0x05(%a1),SW
        | multiplexed lamps: 0x1234 staged, 0x00FF applied
        move.w  #0x1234,0x82(%a1)
        move.w  #0x00FF,0x86(%a1)
        | reels 0 and 1 stepped through latch 0 until reel 0's opto shows
        clr.l   %d2
        lea     reelseq,%a2
2:      move.l  %d2,%d1
        andi.l  #7,%d1
        move.b  (%a2,%d1.l),0x01(%a1)
        addq.l  #1,%d2
        btst    #0,0x01(%a1)
        bne.s   3f
        cmp.l   #400,%d2
        blt.s   2b
3:      move.l  %d2,STEPS
        | a meter pulse with hopper 1 running, then the meter released
        move.b  #0x17,0x0B(%a1)
        move.l  #20000,%d1
4:      subq.l  #1,%d1
        bne.s   4b
        move.b  #0x07,0x0B(%a1)
        | text: the dot-matrix display takes the bytes, the alphanumeric one their complements
        | (a digit's complement only sets the dot-matrix display's cell count)
        moveq   #~'1',%d0
        bsr     sendbyte
        moveq   #~'2',%d0
        bsr     sendbyte
        moveq   #'A',%d0
        bsr     sendbyte
        moveq   #'B',%d0
        bsr     sendbyte
        move.l  #1,PHASE
5:      move.b  0x22(%a1),COIN
        bra.s   5b

| d0: the byte, most significant bit first on the data line (bit 7), clocked by bit 6
sendbyte:
        moveq   #7,%d3
6:      move.b  #0x20,%d1
        btst    %d3,%d0
        beq.s   7f
        ori.b   #0x80,%d1
7:      move.b  %d1,0x21(%a1)           | clock low with the data
        ori.b   #0x40,%d1
        move.b  %d1,0x21(%a1)           | clock high: both displays take the bit
        dbra    %d3,6b
        rts

reelseq:
        .byte   0x55,0x44,0x66,0x22,0xAA,0x88,0x99,0x11

| ---- 2: the voice at rate 2 fed by DMA channel 1, the volume duty on timer 1
voice:  bsr     voice_on
8:      bra.s   8b

voice_on:
        lea     MBAR,%a0
        move.b  #0xFF,0x13(%a0)         | DDRA: all out
        move.b  #0x70,0x11(%a0)         | EEPROM lines high, rate 2
        lea     MBAR+0x600,%a3          | timer 1
        move.w  #300,0x0C(%a3)          | PREL1
        move.w  #100,0x0E(%a3)          | PREL2
        move.w  #0x8200,0x06(%a3)       | CR: duty mode
        lea     MBAR+0x780,%a3          | DMA channel 1
        move.l  #VOICE,0x0C(%a3)        | SAR
        move.l  #FPGA+0x20,0x10(%a3)    | DAR: the ADPCM data port
        move.l  #0x400,0x14(%a3)        | BTC
        move.w  #0x0971,0x08(%a3)       | CCR: bytes, source counts up, requested, start
        rts

| ---- 3: the watchdog on and never serviced
watchdog:
        move.b  #0x80,MBAR+0x21         | SYPCR: software watchdog, shortest time
9:      bra.s   9b

| ---- 4: port B bit 0 driven low on the first boot
portb:  cmp.l   #1,BOOTS
        bne.s   11f
        lea     MBAR,%a0
        move.b  #0x00,0x1F(%a0)         | PPARB: all port lines
        move.b  #0x01,0x1D(%a0)         | DDRB: bit 0 out
        move.b  #0x00,0x19(%a0)         | bit 0 low
10:     bra.s   10b
11:     move.l  #2,PHASE
12:     bra.s   12b

| ---- 5: timer, voice and lamp multiplexing for ever
bench:  bsr     pit_on
        bsr     voice_on
        move.b  #0x0C,0x25(%a1)
        move.b  #5,0x26(%a1)
13:     lea     0x80(%a1),%a2
        moveq   #7,%d4
14:     move.w  %d4,2(%a2)
        move.w  #0x00FF,6(%a2)
        lea     8(%a2),%a2
        dbra    %d4,14b
        move.b  0x05(%a1),SW
        lea     MBAR+0x780,%a3
        tst.l   0x14(%a3)
        bne.s   13b
        bsr     voice_on
        bra.s   13b
