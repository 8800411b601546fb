| The GUAB test program: the tone chip through port 3, lamps through ports 1 and 2, a palette
| and a picture through the TMS34061, then the timer's interrupt counted in RAM.
        .text
        .org    0
        .long   0x00B90000              | stack at the top of the 0xB80000 RAM
        .long   start
        .org    27*4
        .long   ptmirq                  | level 3
        .org    30*4
        .long   fdcirq                  | level 6: a floppy byte
        .org    0x400
start:
        move.w  #0x2700,%sr
        | Port 3: every port an output; 0x8F then 0x3F into the tone chip, each on a rising strobe.
        move.b  #0x80,0x0C0067
        move.b  #0x00,0x0C0063
        move.b  #0x8F,0x0C0061
        move.b  #0x01,0x0C0063
        move.b  #0x00,0x0C0063
        move.b  #0x3F,0x0C0061
        move.b  #0x01,0x0C0063
        | Lamps 0 and 7 from port 1 A, lamp 32 from port 2 B.
        move.b  #0x80,0x0C0027
        move.b  #0x81,0x0C0021
        move.b  #0x80,0x0C0047
        move.b  #0x01,0x0C0043
        | Palette entry 1 red, entry 2 green.
        move.b  #2,0x100003
        move.b  #0x0F,0x100001
        move.b  #0x00,0x100001
        move.b  #0xF0,0x100001
        move.b  #0x00,0x100001
        | Two picture rows in video RAM, then the display bit.
        move.w  #0x1212,0xB00000
        move.w  #0x2121,0xB00100
        | A 64 x 64 block of entry 2 at (256, 128).
        lea     0xB08080,%a1
        move.w  #63,%d3
blkrow: movea.l %a1,%a2
        move.w  #15,%d4
blkcol: move.w  #0x2222,(%a2)+
        dbra    %d4,blkcol
        lea     256(%a1),%a1
        dbra    %d3,blkrow
        move.b  #0x20,0x80005C
        move.l  #0x12345678,0x080010
        | Timer 1: continuous, interrupting every 1000 timer clocks.
        move.b  #0x01,0x0C00C3
        move.b  #0x03,0x0C00C5
        move.b  #0xE7,0x0C00C7
        move.b  #0x42,0x0C00C1
        | The floppy: every sector of track 0, side 0, its bytes into the 0xB10000 RAM.
        move.l  #0xB10000,0x080024
        move.b  #0x00,0x0C00E5
        move.b  #0x90,0x0C00E1
        move.b  #0xA5,0x080FFF          | the set-up is done
        move.w  #0x2000,%sr
idle:
        bra.s   idle

ptmirq:
        move.b  0x0C00C3,%d1            | status, then the counter: clears the flag
        move.b  0x0C00C5,%d1
        addq.w  #1,0x080020
        rte

fdcirq:
        move.l  %a0,-(%sp)
        movea.l 0x080024,%a0
        move.b  0x0C00E7,(%a0)+
        move.l  %a0,0x080024
        movea.l (%sp)+,%a0
        rte
