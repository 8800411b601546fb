| The MAYGAYM2 test program: its chip selects, a boot count in the battery RAM, a data-ROM byte,
| a byte through the I/O PIC's slave port, a volume command to the sound PIC and its status, a
| VGA picture with two palette entries (a byte at line 0, a band across lines 100-163), then the DUART's timer at level 7 counted in DRAM.
        .text
        .org    0
        .long   0x000A0000              | stack in the DRAM bank
        .long   start
        .org    0x40*4
        .long   timerirq
        .org    0x400
start:
        move.w  #0x2700,%sr
        | CS0 the program's 256 KiB only; CS1 the battery RAM at 0x100000; CS2 the I/O PIC at
        | 0x120000; CS3 the sound PIC at 0x140000; DRAM bank 0 512 KiB at 0x080000.
        move.w  #0xE6EE,0xFFFFC2
        move.w  #0x0011,0xFFFFC4
        move.w  #0xE6FE,0xFFFFC6
        move.w  #0x0013,0xFFFFC8
        move.w  #0xE6FE,0xFFFFCA
        move.w  #0x0015,0xFFFFCC
        move.w  #0xE6FE,0xFFFFCE
        move.w  #0x0009,0xFFFFE0
        move.w  #0xE6DE,0xFFFFE2
        addq.b  #1,0x100000             | boots
        move.b  0x400000,0x100003       | socket 7's first byte
        move.l  #0x12345678,0x080010
        | The I/O PIC answers any byte with the switch byte of the column it last latched.
        move.b  #0x11,0x120001
        move.w  #20000,%d1
iowait: move.b  0x120001,%d0
        bne.s   iodone
        dbra    %d1,iowait
iodone: move.b  %d0,0x100001
        | The sound PIC sets the volume to the command's low 7 bits and answers it inverted.
        move.b  #0x7F,0x140001
        move.w  #20000,%d1
sndwait:
        move.b  0x140001,%d0
        cmp.b   #0x80,%d0
        beq.s   snddone
        dbra    %d1,sndwait
snddone:
        move.b  %d0,0x100002
        | The VGA controller: unlocked, 8-bit extended mode with its window at 0x300000.
        lea     vgatab(%pc),%a0
        lea     0x2F0000,%a1
vgaloop:
        move.w  (%a0)+,%d0
        beq.s   vgadone
        move.w  (%a0)+,%d1
        move.b  %d1,(%a1,%d0.w)
        bra.s   vgaloop
vgadone:
        move.b  #0x01,0x300100          | one byte write: pixels 256 and 257 of line 0
        lea     0x300000+640*100,%a2    | lines 100-163 in entry 2
        move.w  #64*320-1,%d3
vrow:   move.w  #0x0202,(%a2)+
        dbra    %d3,vrow
        | The DUART's timer: 3,600 crystal periods, its ready flag at level 7 with vector 0x40.
        move.b  #0x40,0xFFFFFF
        move.b  #0x60,0xFFF009
        move.b  #0x0E,0xFFF00D
        move.b  #0x10,0xFFF00F
        tst.b   0xFFF01D
        move.w  #0x807F,0xFFFFFA
        move.b  #0xA5,0x100004          | the set-up is done
        move.w  #0x2000,%sr
idle:
        bra.s   idle

timerirq:
        addq.l  #1,0x080020
        tst.b   0xFFF01F                | stop command: clears the ready flag
        rte

        .even
vgatab:
        .word   0x3C2,0x01
        .word   0x3C4,0x06, 0x3C5,0x12
        .word   0x3C4,0x07, 0x3C5,0x31
        .word   0x3C4,0x04, 0x3C5,0x08
        .word   0x3D4,0x00, 0x3D5,95
        .word   0x3D4,0x01, 0x3D5,79
        .word   0x3D4,0x06, 0x3D5,0x0B
        .word   0x3D4,0x07, 0x3D5,0x3E
        .word   0x3D4,0x09, 0x3D5,0x40
        .word   0x3D4,0x10, 0x3D5,0xEA
        .word   0x3D4,0x11, 0x3D5,0x0C
        .word   0x3D4,0x12, 0x3D5,0xDF
        .word   0x3D4,0x13, 0x3D5,80
        .word   0x3D4,0x17, 0x3D5,0xC3
        .word   0x3D4,0x18, 0x3D5,0xFF
        .word   0x3C8,1, 0x3C9,63, 0x3C9,0, 0x3C9,0
        .word   0x3C8,2, 0x3C9,0, 0x3C9,63, 0x3C9,0
        .word   0
