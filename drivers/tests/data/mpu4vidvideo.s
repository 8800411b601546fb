| The MPU4 video tests' video-board program: a row table of 37 rows sharing one character map
| (column 0 shows tile 1, the rest tile 0; row 10 double height), per-row palettes written from
| the SCN2674's interrupts at the frame start (row 0: colour 1 red) and at the split row 5
| (colour 1 green), an SAA1099 tone on channel 0 (value 255, octave 0), the link bit clock from
| PTM 1 timer 1, and the link: eight bytes taken by the receive interrupt, then sent back
| complemented.
        .equ    WRAM, 0x00800000
        .equ    CRAM, 0x00C00000
        .equ    PAL, 0x00A00000
        .equ    SCN, 0x00B00000
        .equ    SAA, 0x00900000
        .equ    ACIA, 0x00E00000
        .equ    PTM, 0x00E01000
        .equ    RXCNT, WRAM+0x0F0           | word: bytes received
        .equ    FRAMES, WRAM+0x0F4          | long: frame-start interrupts
        .equ    OVR, WRAM+0x0F8             | byte: an overrun was seen
        .equ    SPLITS, WRAM+0x0FC          | long: split-row interrupts
        .equ    RXBUF, WRAM+0x100

        .text
        .org    0
        .long   0x00820000                  | initial SSP: the top of work RAM
        .long   start
        .org    0x64
        .long   quiet                       | level 1: PTM 1
        .long   linkirq                     | level 2: the link ACIA
        .long   scnirq                      | level 3: the SCN2674
        .org    0x78
        .long   quiet                       | level 6: the DUART

        .org    0x400
start:  move.w  #0x2700,%sr
| ---- the row table: every row's map at word 0x800 (byte 0x1000); row 10 double height
        lea     WRAM,%a0
        moveq   #36,%d0
rows:   move.b  #0x00,1(%a0)
        move.b  #0x08,3(%a0)
        addq.l  #4,%a0
        dbra    %d0,rows
        move.b  #0x48,WRAM+4*10+3
| ---- the map: tile 1 in column 0, tile 0 elsewhere, all four planes
        lea     WRAM+0x1000,%a0
        move.w  #0xF001,(%a0)+
        moveq   #61,%d0
map:    move.w  #0xF000,(%a0)+
        dbra    %d0,map
| ---- tile 1: five graphics lines of colour 1 (bytes 0-19), the rest colour 0
        lea     CRAM+32,%a0
        moveq   #4,%d0
tile:   move.l  #0x000000FF,(%a0)+
        dbra    %d0,tile
| ---- the SCN2674: split row 5, interrupts at the frame start and the split, display on
        move.b  #0x00,SCN+2
        move.b  #0x1C,SCN+2
        move.b  #5,SCN
        move.b  #0x74,SCN+2
        move.b  #0x29,SCN+2
| ---- the SAA1099: channel 0 full amplitude, value 255, octave 0, tone on, chip on
        lea     saaregs,%a0
        moveq   #4,%d0
saa:    move.b  (%a0)+,SAA+2
        move.b  (%a0)+,SAA
        dbra    %d0,saa
| ---- PTM 1 timer 1: a square wave of 4 input clocks, the link's bit clock
        move.b  #0x01,PTM+2
        move.b  #0x83,PTM
        move.b  #0x00,PTM+4
        move.b  #0x01,PTM+6
        move.b  #0x82,PTM
| ---- the link: receive interrupts, 8 data bits, 1 stop bit, divide by 1
        move.b  #0x03,ACIA
        move.b  #0x94,ACIA
        move.w  #0x2000,%sr
wait:   cmpi.w  #8,RXCNT
        bne.s   wait
        lea     RXBUF,%a1
        moveq   #7,%d1
reply:  btst    #1,ACIA
        beq.s   reply
        move.b  (%a1)+,%d0
        not.b   %d0
        move.b  %d0,ACIA+2
        dbra    %d1,reply
idle:   bra.s   idle

linkirq:
        movem.l %d0/%a0,-(%sp)
        move.b  ACIA,%d0
        btst    #5,%d0
        beq.s   1f
        st      OVR
1:      lea     RXBUF,%a0
        move.w  RXCNT,%d0
        move.b  ACIA+2,(%a0,%d0.w)
        addq.w  #1,RXCNT
        movem.l (%sp)+,%d0/%a0
        rte

scnirq:
        movem.l %d0-%d1,-(%sp)
        move.b  SCN,%d0
        btst    #4,%d0
        beq.s   2f
        addq.l  #1,FRAMES
        move.b  #0,PAL+2
        move.b  #0x00,PAL+1
        move.b  #0x00,PAL+1
        move.b  #0x00,PAL+1
        move.b  #0x0F,PAL+1
2:      btst    #2,%d0
        beq.s   3f
        addq.l  #1,SPLITS
        move.b  #0,PAL+2
        move.b  #0x00,PAL+1
        move.b  #0x00,PAL+1
        move.b  #0xF0,PAL+1
        move.b  #0x00,PAL+1
3:      move.b  %d0,%d1
        andi.b  #0x1F,%d1
        ori.b   #0x40,%d1
        move.b  %d1,SCN+2
        movem.l (%sp)+,%d0-%d1
        rte

quiet:  rte

saaregs:
        .byte   0x00,0xFF,0x08,0xFF,0x10,0x00,0x14,0x01,0x1C,0x01
