| PLUTO5 test program: sets up the chip selects and the level-5 autovector, counts the video
| card's vertical-sync interrupts (and clears the card's other status bits), and serves commands the tests leave in a mailbox at the start
| of RAM (the command byte is cleared when it is done).
        .equ    MBAR, 0x00FFF000
        .equ    RAM, 0x00800000
        .equ    FPGA, 0x00400100        | the FPGA's registers, clear of the DUART's 16 bytes
        .equ    DUART, 0x00400000       | the DUART of the variants that fit one
        .equ    CARD, 0x01000000
        .equ    HOST, CARD+0xFC0000
        .equ    DISP, CARD+0xFD0000
        .equ    CMD, RAM+0
        .equ    ARGA, RAM+1
        .equ    ARGB, RAM+2
        .equ    RESULT, RAM+3
        .equ    ARG1, RAM+4
        .equ    ARG2, RAM+8
        .equ    ARG3, RAM+12
        .equ    VSYNCS, RAM+0x20
        .equ    BOOTED, RAM+0x24
        .equ    RECEIVED, RAM+0x40

        .text
        .org    0
        .long   RAM+0xFF00              | initial SSP
        .long   start                   | initial PC
        .org    29*4
        .long   vsync_handler           | level 5 autovector

        .org    0x400
start:  moveq   #7,%d0
        movec   %d0,%dfc
        move.l  #MBAR+1,%d0
        moves.l %d0,0x0003FF00
        lea     MBAR,%a0
        move.l  #0x003FFFF0,0x40(%a0)   | CS0: 4 MB of ROM at 0
        move.l  #0x00000001,0x44(%a0)
        move.l  #0x0000FFF0,0x48(%a0)   | CS1: 64 KB of RAM
        move.l  #RAM+1,0x4C(%a0)
        move.l  #0x000FFFF0,0x50(%a0)   | CS2: the FPGA and the DUART
        move.l  #0x00400001,0x54(%a0)
        move.l  #0x00FFFFF0,0x58(%a0)   | CS3: the video card
        move.l  #CARD+1,0x5C(%a0)
        lea     RAM+0xFF00,%sp
        move.b  #0x20,0x06(%a0)         | AVR: level 5 autovectored
        clr.l   VSYNCS
        clr.b   CMD
        | The card: 800 x 600 totals at a dot clock of 200454520 / 8, display on.
        move.w  #799,DISP+0x06
        move.w  #599,DISP+0x12
        move.w  #0x0700,DISP+0x00       | bits 0-15: divider 7
        move.w  #0x8000,DISP+0x02       | bits 16-31: display enable
        move.l  #0x12345678,BOOTED
        andi.w  #0xF8FF,%sr
idle:   move.b  CMD,%d0
        beq.s   idle
        moveq   #0,%d1
        move.b  ARGA,%d1
        lea     FPGA,%a1
        cmp.b   #1,%d0
        beq.s   fpga_write
        cmp.b   #2,%d0
        beq.s   fpga_read
        cmp.b   #3,%d0
        beq.s   avr_write
        cmp.b   #4,%d0
        beq.s   dma_start
        cmp.b   #5,%d0
        beq     serial_b
        cmp.b   #6,%d0
        beq     ddra_write
        cmp.b   #7,%d0
        beq     card_write
        cmp.b   #8,%d0
        beq     card_read
        cmp.b   #9,%d0
        beq     pb0_low
        cmp.b   #10,%d0
        beq     touch_read
done:   clr.b   CMD
        bra.s   idle

fpga_write:
        move.b  ARGB,(0,%a1,%d1.w)
        bra.s   done
fpga_read:
        move.b  (0,%a1,%d1.w),RESULT
        bra.s   done
avr_write:
        move.b  %d1,MBAR+0x06
        bra.s   done
dma_start:                              | channel 0, external requests, byte to byte
        lea     MBAR+0x7A0,%a1
        move.l  ARG1,0x0C(%a1)
        move.l  ARG2,0x10(%a1)
        move.l  ARG3,0x14(%a1)
        move.w  #0x0971,0x08(%a1)
        bra.s   done
serial_b:                               | ARGA bytes of ARGB on channel B, then the answer
        lea     MBAR+0x700,%a1
        move.b  #0x05,0x1A(%a1)         | CRB: receiver and transmitter on
        subq.w  #1,%d1
1:      btst    #2,0x19(%a1)            | SRB: TxRDY
        beq.s   1b
        move.b  ARGB,0x1B(%a1)
        dbra    %d1,1b
        move.l  #200000,%d2
2:      btst    #0,0x19(%a1)            | SRB: RxRDY
        bne.s   3f
        subq.l  #1,%d2
        bne.s   2b
        move.b  #0xEE,RESULT            | no answer
        bra     done
3:      move.b  0x1B(%a1),RESULT
        bra     done
ddra_write:                             | the clock's lines, then port A as read back
        move.b  %d1,MBAR+0x13
        move.b  MBAR+0x11,RESULT
        bra     done
card_write:
        movea.l ARG1,%a1
        adda.l  #CARD,%a1
        move.l  ARG2,(%a1)
        bra     done
card_read:
        movea.l ARG1,%a1
        adda.l  #CARD,%a1
        move.l  (%a1),ARG2
        bra     done
pb0_low:                                | PB0 driven low: ARGA its direction, ARGB its pin assignment
        move.b  ARGB,MBAR+0x1F
        move.b  %d1,MBAR+0x1D
        move.b  #0x00,MBAR+0x19
        bra     done
touch_read:                             | the DUART's channel A on at 38,400 baud, then up to ARGA
        lea     DUART,%a1               | bytes into RECEIVED; RESULT is how many came
        move.b  #0xCC,1(%a1)            | CSRA
        move.b  #0x01,2(%a1)            | CRA: receiver on
        lea     RECEIVED,%a2
        moveq   #0,%d3
        tst.w   %d1
        beq.s   3f
1:      move.l  #20000,%d2
2:      btst    #0,1(%a1)               | SRA: RxRDY
        bne.s   4f
        subq.l  #1,%d2
        bne.s   2b
        bra.s   3f
4:      move.b  3(%a1),(%a2)+
        addq.b  #1,%d3
        subq.w  #1,%d1
        bne.s   1b
3:      move.b  %d3,RESULT
        bra     done

vsync_handler:                          | counts vertical syncs, clears every status bit
        btst    #2,HOST+0x20
        beq.s   1f
        addq.l  #1,VSYNCS
1:      move.b  #0x00,HOST+0x20
        rte
