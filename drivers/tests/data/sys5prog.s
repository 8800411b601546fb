| The SYS5 test program: lamps through a strobe, the control word's triac, reel 0 stepped to its
| opto, text on the alpha display, a speech phrase from start to end, then the timer's interrupt
| counted in RAM. Results at 0x40000 up.
        .text
        .org    0
        .long   0x00043F00              | stack below the set-up marker at the top of the RAM
        .long   start
        .org    27*4
        .long   ptmirq                  | level 3
        .org    0x400
start:
        move.w  #0x2700,%sr
        | Strobe 1: lamps 16-23 all on, then lamps 24 and 31.
        move.b  #0xFF,0x4C008
        move.b  #0x81,0x4C00A
        | Control word: triac 3 on.
        move.w  #0x003C,0x48006
        | Reel 0 through the coil patterns until its opto shows (bit 7 with one reel fitted): the
        | codes in Gray order 0, 1, 3, 2 turn the coils 12, 6, 3, 9 in sequence.
        clr.l   %d5
        clr.l   %d6
reel:   move.w  %d6,%d0
        move.w  %d6,%d1
        lsr.w   #1,%d1
        eor.w   %d1,%d0
        move.w  %d0,0x48008
        addq.w  #1,%d6
        andi.w  #3,%d6
        addq.l  #1,%d5
        move.w  #20,%d0
rdly:   dbra    %d0,rdly
        btst.b  #7,0x48013
        bne.s   reeldone
        cmpi.l  #1000,%d5
        bne.s   reel
reeldone:
        move.l  %d5,0x40000             | steps taken
        | "HELLO" into the alpha display, eight bits a byte, most significant first.
        lea     text,%a0
        moveq   #4,%d2
achar:  move.b  (%a0)+,%d1
        moveq   #7,%d3
abit:   moveq   #0,%d0
        btst    %d3,%d1
        beq.s   azero
        moveq   #2,%d0
azero:  ori.b   #5,%d0                  | enable, clock high
        move.b  %d0,0x4C103
        andi.b  #0xFE,%d0               | clock low: the bit is taken
        move.b  %d0,0x4C103
        dbra    %d3,abit
        dbra    %d2,achar
        | Speech: reset released, phrase 0; wait while busy, counting the polls.
        move.b  #1,0x4C105
        move.b  #0,0x4C101
        clr.l   %d4
        move.b  0x4C101,0x40008         | status just after the start
spk:    addq.l  #1,%d4
        cmpi.b  #0x14,0x4C101
        beq.s   spk
        move.l  %d4,0x40004             | polls while the phrase played
        move.b  0x4C101,0x40009         | status after it ended
        | Timer 1: continuous, interrupting every 800 timer clocks (8,000 cycles).
        move.b  #0x01,0x46043
        move.b  #0x03,0x46045
        move.b  #0x1F,0x46047
        move.b  #0x42,0x46041
        move.b  #0xA5,0x43FFF           | the set-up is done
        move.w  #0x2000,%sr
idle:   bra.s   idle

ptmirq:
        move.b  0x46043,%d1             | status, then the counter: clears the flag
        move.b  0x46045,%d1
        addq.w  #1,0x40010
        rte

text:   .ascii  "HELLO"
