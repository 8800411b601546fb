; The MAYGAYM2 test's sound PIC: each command byte sets the volume chip's two channels to its low
; seven bits and is answered inverted through the status latch.
        processor p16c55
        include "p16c55.inc"

cmd     equ     0x08
bits    equ     0x09
out     equ     0x0A

        org     0
start:
        movlw   0x00
        tris    PORTA
        movlw   0xFF
        tris    PORTB
        movlw   0x13                    ; port C: speech idle and level, command ready in
        tris    PORTC
        movlw   0x0C                    ; volume clock and data high
        movwf   PORTA
        movlw   0x40                    ; the taken line high
        movwf   PORTC
wait:   btfss   PORTC,4
        goto    wait
        clrf    PORTC                   ; taken falls: port B now reads the command
        movf    PORTB,W
        movwf   cmd
        bcf     PORTA,3                 ; data falls under a high clock: start
        movlw   0x82
        call    sendbyte
        movlw   0x0A                    ; volume, both channels
        call    sendbyte
        movf    cmd,W
        andlw   0x7F
        call    sendbyte
        bcf     PORTA,3                 ; stop: data rises under a high clock
        bsf     PORTA,2
        bsf     PORTA,3
        movlw   0x00
        tris    PORTB
        comf    cmd,W
        movwf   PORTB
        movlw   0x80                    ; the status line rises: the board latches port B
        movwf   PORTC
        movlw   0xFF
        tris    PORTB
        movlw   0x40
        movwf   PORTC
        goto    wait

; W to the volume chip, most significant bit first, then its acknowledge clock.
sendbyte:
        movwf   out
        movlw   8
        movwf   bits
sbit:   bcf     PORTA,2
        bcf     PORTA,3
        btfsc   out,7
        bsf     PORTA,3
        bsf     PORTA,2
        rlf     out,F
        decfsz  bits,F
        goto    sbit
        bcf     PORTA,2
        bsf     PORTA,3
        bsf     PORTA,2
        bcf     PORTA,2
        retlw   0

        org     0x1FF
        goto    start
        end
