; The M1 video tests' reel board program. Serial mode 1 at 9600 baud from timer 1; commands
; from the video board: 0x01 steps reels 0-3 together until all four optos show, then answers
; 0xA1; 0x02 starts phrase 0 on the speech chip and answers 0xE1 when its end raises INT1.
; P3: bit 7 strobes reels 0-1, bit 5 reels 2-3, bit 6 the speech start, bit 2 the speech reset
; (held high), bit 4 low selects the optos on P1.
        .org    0
        ljmp    start
        .org    0x13
        ljmp    endisr
        .org    0x40
start:  mov     sp, #0x60
        mov     tmod, #0x20
        mov     th1, #0xfd
        mov     tl1, #0xfd
        setb    tr1
        mov     scon, #0x50
        mov     p3, #0x44           ; speech out of reset, start high, strobes low
        setb    it1                 ; INT1 on its edge
        setb    ex1
        setb    ea
        mov     r5, #0              ; phase index of the reels
loop:   jnb     ri, loop
        clr     ri
        mov     a, sbuf
        cjne    a, #0x01, notreels
        acall   findoptos
        mov     a, #0xa1
        acall   send
        sjmp    loop
notreels:
        cjne    a, #0x02, loop
        mov     r6, #0              ; phrase end flag, set by INT1
        mov     p1, #0              ; phrase 0 on the data lines
        mov     p3, #0x04           ; start falls
        mov     p3, #0x44           ; and rises
waitend:
        mov     a, r6
        jz      waitend
        mov     a, #0xe1
        acall   send
        sjmp    loop

; Steps all four reels one half step at a time until P1's opto bits are all clear.
findoptos:
        mov     p3, #0x44           ; optos on P1
        mov     a, p1
        anl     a, #0x0f
        jz      found
        mov     a, r5
        mov     dptr, #phases
        movc    a, @a+dptr
        mov     p1, a
        mov     p3, #0xe4           ; both pair strobes rise
        inc     r5
        mov     a, r5
        anl     a, #7
        mov     r5, a
        sjmp    findoptos
found:  ret

send:   mov     sbuf, a
sendw:  jnb     ti, sendw
        clr     ti
        ret

endisr: mov     r6, #1
        reti

; The half-step coil patterns for both reels of a pair, as the board wires its lines.
phases: .db     0x55, 0x44, 0x66, 0x22, 0xaa, 0x88, 0x99, 0x11
