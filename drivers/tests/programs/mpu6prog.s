| The MPU6 bring-up board's test program, ColdFire code for the 68000-family core. The byte at
| 0x1000 picks the part: 0 PIT 0 interrupts counted in SRAM, 1 MOVEC, TRAP and skipped cache
| opcodes, 2 LCD text and the door switch, 3 Barbus frames, 4 a ccTalk request, 5 a busy loop
| over SDRAM with PIT 0 interrupting every 1,000 steps. Results go to the internal SRAM at
| 0x20000000.
        .equ    SRAM, 0x20000000
        .equ    PIT0, 0xFC080000
        .equ    ICR1, 0xFC04C06B
        .equ    U0CMD, 0xFC060008
        .equ    U0ST, 0xFC060004
        .equ    U0BUF, 0xFC06000C
        .equ    LCDDATA, 0xFC0A4006
        .equ    FPGA, 0xC0000000

        .org    0
        .long   0x2001F000              | supervisor stack
        .long   start
        .org    0x94
        .long   trap5                   | TRAP #5
        .org    0x2AC
        .long   pitisr                  | PIT 0, vector 171

        .org    0x400
start:  lea     SRAM,%a5
        moveq   #0,%d0
        move.b  0x1000,%d0
        beq     pit
        subq.l  #1,%d0
        beq     cold
        subq.l  #1,%d0
        beq     lcd
        subq.l  #1,%d0
        beq     barbus
        subq.l  #1,%d0
        beq     cctalk
        bra     busy

| ---- 0: PIT 0, modulus 3, level 5, the handler counts at SRAM+0
pit:    lea     PIT0,%a1
        move.l  #3,%d0
        move.w  %d0,2(%a1)
        moveq   #5,%d0
        move.b  %d0,ICR1
        move.w  #0x2000,%sr
        moveq   #0x0D,%d1
        jmp     pitgo

| ---- 1: MOVEC round trip, a dropped register, TRAP #5 and three skipped cache opcodes
cold:   move.l  #0x20000021,%d3
        .word   0x4E7B, 0x3C05          | movec d3,rambar1
        .word   0x4E7A, 0x9C05          | movec rambar1,a1
        move.l  %a1,0x10(%a5)
        move.l  #0x12345678,%d2
        .word   0x4E7A, 0x2C00          | movec 0xc00,d2
        move.l  %d2,0x14(%a5)
        trap    #5
        move.l  #0xAA55,%d0
        move.l  %d0,0x18(%a5)
        .word   0xF4F8                  | two bytes
        .word   0xFB39, 0, 0            | absolute long: six
        .word   0xFBE8, 0, 0            | with a second word and a displacement: six
        moveq   #1,%d0
        move.l  %d0,0x1C(%a5)
        .word   0xA123                  | unhandled: reported and skipped
        moveq   #2,%d0
        move.l  %d0,0x2C(%a5)
1:      bra.s   1b
trap5:  move.l  (%sp),%d0
        move.l  %d0,0x20(%a5)
        move.l  4(%sp),%d0
        move.l  %d0,0x24(%a5)
        move.l  %sp,%d0
        move.l  %d0,0x28(%a5)
        rte

| ---- 2: LCD nibbles 3 3 3 2, data 'A', command 0xC0, data 'X'; the door column 3
lcd:    lea     nibbles,%a2
        lea     LCDDATA,%a1
2:      moveq   #0,%d0
        move.b  (%a2)+,%d0
        cmpi.l  #0xFF,%d0
        beq.s   4f
        cmpi.l  #0x10,%d0
        blt.s   3f
        | 0x10: register select data, 0x11: command
        moveq   #0x20,%d1
        cmpi.l  #0x10,%d0
        bne.s   5f
        move.b  %d1,0x2C(%a1)           | 0xA4032 bit 5: RS = 1
        bra.s   2b
5:      moveq   #0,%d1
        move.b  %d1,0x40(%a1)           | 0xA4046 bit 5 clear: RS = 0
        bra.s   2b
3:      lsl.l   #2,%d0
        move.b  %d0,(%a1)               | the nibble on bits 5-2
        moveq   #0x10,%d1
        move.b  %d1,0x2B(%a1)           | 0xA4031: E high
        moveq   #0,%d1
        move.b  %d1,0x3F(%a1)           | 0xA4045: E low, the nibble is taken
        bra.s   2b
4:      lea     FPGA,%a1
        moveq   #0x30,%d0
        move.b  %d0,0x0A(%a1)
        move.b  0x0A(%a1),%d0
        move.b  %d0,0x40(%a5)
6:      bra.s   6b
nibbles:
        .byte   0x11, 3, 3, 3, 2, 0x10, 4, 1, 0x11, 0x0C, 0, 0x10, 5, 8, 0xFF
        .even

| ---- 3: Barbus frames on UART0; each reply read back after the echo into SRAM+0x100
barbus: lea     frames,%a2
        lea     0x100(%a5),%a3
7:      moveq   #0,%d2
        move.b  (%a2)+,%d2
        beq.s   9f
        moveq   #4,%d0
        move.b  %d0,U0CMD               | transmitter on
8:      move.b  (%a2)+,%d0
        move.b  %d0,U0BUF
        subq.l  #1,%d2
        bne.s   8b
        moveq   #8,%d0
        move.b  %d0,U0CMD               | transmitter off: the frame is answered
10:     move.b  U0ST,%d0
        btst    #0,%d0
        beq.s   7b
        move.b  U0BUF,%d0
        move.b  %d0,(%a3)+
        bra.s   10b
9:      move.l  %a3,%d0
        sub.l   %a5,%d0
        subi.l  #0x100,%d0
        move.l  %d0,0xFC(%a5)
11:     bra.s   11b
frames:
        .byte   5, 0x7F, 0x21, 0x00, 0x00, 0x00
        .byte   10, 0x7F, 0x33, 0xA5, 'H', 'E', 'L', 'L', 'O', 0x00, 0x00
        .byte   8, 0x7F, 0x32, 0xA3, 'A', 'B', 'C', 0x00, 0x00
        .byte   12, 0x7F, 0x11, 0x97, 0x00, 0x84, 0x02, 0x96, 0x00, 0x10, 0x87, 0x00, 0x00
        .byte   0
        .even

| ---- 4: ccTalk request 02 00 01 F5 on channel 0; the echo and reply into SRAM+0x200
cctalk: lea     FPGA,%a1
        lea     0x200(%a5),%a3
        moveq   #0x40,%d0
        move.b  %d0,0x40(%a1)           | control bit 6: transmitting
        lea     request,%a2
        moveq   #5,%d2
12:     move.b  (%a2)+,%d0
        move.b  %d0,0x43(%a1)
        subq.l  #1,%d2
        bne.s   12b
        moveq   #0,%d0
        move.b  %d0,0x40(%a1)           | bit 6 falls: the frame goes out
13:     move.b  0x42(%a1),%d0
        btst    #7,%d0
        beq.s   14f
        move.b  0x44(%a1),%d0
        move.b  %d0,(%a3)+
        bra.s   13b
14:     move.l  %a3,%d0
        sub.l   %a5,%d0
        subi.l  #0x200,%d0
        move.l  %d0,0x1FC(%a5)
15:     bra.s   15b
request:
        .byte   0x02, 0x00, 0x01, 0xF5, 0x08
        .even

| ---- 5: sums written to SDRAM in a loop, PIT 0 counting its interrupts at SRAM+0
busy:   lea     PIT0,%a1
        move.l  #999,%d0
        move.w  %d0,2(%a1)
        moveq   #5,%d0
        move.b  %d0,ICR1
        move.w  #0x2000,%sr
        moveq   #0x0D,%d1
        move.b  %d1,1(%a1)
        lea     0x80000000,%a2
16:     moveq   #63,%d3
        move.l  %a2,%a3
        moveq   #0,%d4
17:     move.l  %d3,(%a3)+
        add.l   %d3,%d4
        subq.l  #1,%d3
        bne.s   17b
        move.l  %d4,0x300(%a5)
        bra.s   16b

        .org    0x1000
        .byte   0                       | the part to run, set by the test

| The PIT is enabled here so that the loop starts at 0x1800: the write is the step before.
        .org    0x17FC
pitgo:  move.b  %d1,1(%a1)
pitloop:
        bra.s   pitloop
        .org    0x1900
pitisr: addq.l  #1,(%a5)
        move.b  %d1,1(%a1)              | clears the flag
        rte
