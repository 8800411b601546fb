| Differential program for the ColdFire 5206e core and qemu-m68k -cpu m5206 (user mode). Every
| instruction of the list runs over a table of operand pairs and both initial flag sets; after each
| run the flags, D0, D1, the long at the buffer, A1 and A0 are appended to the output, which is
| written to standard output at the end. Inputs: D0, D1 from the table, A0 the buffer (the long at
| 0 holds D1, the long at 4 holds D0), A1 = D0, D2 = D0 AND 7.
| Divisors are made odd with bit 1 clear (never 0 or -1): qemu-user turns a zero divide into a
| signal and faults on 0x80000000 / -1; the core's own tests cover those.

        .macro  T insn
        lea     values,%a4
        move.l  #NCASES,%d6
1:
        move.l  (%a4)+,%d0
        move.l  (%a4)+,%d1
        lea     buf,%a0
        move.l  %d1,(%a0)
        move.l  %d0,(4,%a0)
        movea.l %d0,%a1
        moveq   #7,%d2
        and.l   %d0,%d2
        move.l  (%a4)+,%d7
        move.w  %d7,%ccr
        \insn
        bsr     save
        subq.l  #1,%d6
        bne     1b
        .endm

        .macro  SAFE insn
        lea     values,%a4
        move.l  #NCASES,%d6
1:
        move.l  (%a4)+,%d0
        move.l  (%a4)+,%d1
        lea     buf,%a0
        move.l  %d1,(%a0)
        move.l  %d0,(4,%a0)
        movea.l %d0,%a1
        moveq   #7,%d2
        and.l   %d0,%d2
        move.l  (%a4)+,%d7
        move.w  %d7,%ccr
        ori.l   #1,%d1
        bclr    #1,%d1
        \insn
        bsr     save
        subq.l  #1,%d6
        bne     1b
        .endm

        .text
        .globl  _start
_start:
        lea     out,%a5
        T       "add.l %d1,%d0"
        T       "add.l (%a0),%d0"
        T       "add.l %d0,(%a0)"
        T       "sub.l %d1,%d0"
        T       "sub.l %d0,(%a0)"
        T       "addx.l %d1,%d0"
        T       "subx.l %d1,%d0"
        T       "neg.l %d0"
        T       "negx.l %d0"
        T       "not.l %d0"
        T       "cmp.l %d1,%d0"
        T       "cmp.l (%a0),%d0"
        T       "cmpa.l %d1,%a1"
        T       "cmpi.l #0x80000000,%d0"
        T       "addi.l #0x7fffffff,%d0"
        T       "subi.l #1,%d0"
        T       "andi.l #0x8000ffff,%d0"
        T       "ori.l #0x00ff0001,%d0"
        T       "eori.l #0xffff0000,%d0"
        T       "and.l %d1,%d0"
        T       "or.l %d1,%d0"
        T       "eor.l %d1,%d0"
        T       "and.l %d0,(%a0)"
        T       "or.l %d0,(%a0)"
        T       "eor.l %d0,(%a0)"
        T       "addq.l #8,%d0"
        T       "subq.l #1,%d0"
        T       "addq.l #1,(%a0)"
        T       "adda.l %d1,%a1"
        T       "suba.l %d1,%a1"
        T       "ext.w %d0"
        T       "ext.l %d0"
        T       "extb.l %d0"
        T       "swap %d0"
        T       "clr.l %d0"
        T       "clr.b %d0"
        T       "tst.l %d0"
        T       "tst.w %d0"
        T       "tst.b (%a0)"
        T       "asl.l %d1,%d0"
        T       "asr.l %d1,%d0"
        T       "lsl.l %d1,%d0"
        T       "lsr.l %d1,%d0"
        T       "asl.l #1,%d0"
        T       "asr.l #8,%d0"
        T       "lsl.l #3,%d0"
        T       "lsr.l #8,%d0"
        T       "mulu.w %d1,%d0"
        T       "muls.w %d1,%d0"
        T       "mulu.l %d1,%d0"
        T       "muls.l %d1,%d0"
        T       "muls.w #-1,%d0"
        SAFE    "divu.w %d1,%d0"
        SAFE    "divs.w %d1,%d0"
        SAFE    "divu.l %d1,%d0"
        SAFE    "divs.l %d1,%d0"
        SAFE    "remu.l %d1,%d2:%d0"
        SAFE    "rems.l %d1,%d2:%d0"
        T       "btst %d1,%d0"
        T       "bchg %d1,%d0"
        T       "bclr %d1,%d0"
        T       "bset %d1,%d0"
        T       "bset %d1,(%a0)"
        T       "bchg #9,(%a0)"
        T       "btst #33,%d0"
        T       "move.l %d1,%d0"
        T       "move.w %d1,%d0"
        T       "move.b %d1,%d0"
        T       "movea.w %d1,%a1"
        T       "move.b (%a0)+,%d0"
        T       "move.w -(%a0),%d0"
        T       "move.l (4,%a0),(%a0)"
        T       "moveq #-128,%d0"
        T       "shi %d0"
        T       "sls %d0"
        T       "scs %d0"
        T       "seq %d0"
        T       "svs %d0"
        T       "smi %d0"
        T       "sge %d0"
        T       "slt %d0"
        T       "sgt %d0"
        T       "sle %d0"
        T       "move.w %ccr,%d0"
        T       "move.w %d1,%ccr"
        T       "lea (4,%a0,%d2.l*4),%a1"
        T       "pea (%a1)"
        T       "link %a1,#-8"
        T       "movem.l %d0/%d1,(%a0)"
        T       "movem.l (%a0),%d0/%d1/%a1"
        T       "move.l (%pc,%d2.l*4),%d0"
        T       "bsr 5f; bra 6f; 5: addq.l #3,%d0; rts; 6:"
        T       "jsr 7f; bra 8f; 7: eor.l %d1,%d0; rts; 8:"
        T       "cmp.l %d1,%d0; bgt 3f; moveq #1,%d0; 3:"
        T       "tst.l %d1; bmi 4f; not.l %d0; 4:"
        moveq   #4,%d0
        moveq   #1,%d1
        move.l  #out,%d2
        move.l  %a5,%d3
        sub.l   %d2,%d3
        trap    #0
        moveq   #1,%d0
        moveq   #0,%d1
        trap    #0

| Flags first (MOVE from CCR leaves them alone), then the registers.
save:
        move.w  %ccr,%d7
        move.l  %d7,(%a5)+
        move.l  %d0,(%a5)+
        move.l  %d1,(%a5)+
        move.l  buf,%d7
        move.l  %d7,(%a5)+
        move.l  %a1,(%a5)+
        move.l  %a0,(%a5)+
        rts

        .data
        .align  4
values:
        .irp    a, 0,1,0xffffffff,0x8000,0x7fff,0x7fffffff,0x80000000,31,32,33,63,64
        .irp    b, 0,1,0xffffffff,0x8000,0x7fff,0x7fffffff,0x80000000,31,32,33,63,64
        .long   \a,\b,0
        .long   \a,\b,0x14
        .endr
        .endr
        .set    NCASES, 288
        .align  4
        .long   0,0,0,0
buf:
        .long   0,0,0,buf,0,0,0,0
        .align  4
out:
        .skip   96*288*24+64
