; Exercises the 12-bit instruction set for the PIC16C55 model, run in step with gpsim.
    include <p16c5x.inc>

    org 0
start:
    movlw 0x35
    movwf 0x08
    movlw 0xF0
    addwf 0x08,f
    subwf 0x08,w
    movwf 0x09
    comf 0x09,f
    iorlw 0x81
    andlw 0x7E
    xorlw 0x5A
    movwf 0x0A
    iorwf 0x0A,w
    andwf 0x09,f
    xorwf 0x08,f
    rrf 0x0A,f
    rlf 0x0A,w
    rlf 0x09,f
    rrf 0x08,w
    swapf 0x0A,f
    incf 0x0A,f
    decf 0x0A,w
    movf 0x0A,f
    clrf 0x0B
    decfsz 0x0B,f
    incfsz 0x0B,f
    nop
    bsf 0x0B,7
    btfss 0x0B,7
    bcf 0x0B,0
    btfsc 0x0B,0
    clrw
    movlw 0x07
    xorwf STATUS,f
    ; indirect addressing
    movlw 0x15
    movwf FSR
    movlw 0x77
    movwf INDF
    incf FSR,f
    comf INDF,f
    movf FSR,w
    movwf 0x0C
    ; TMR0 from the instruction clock through a 1:2 prescaler
    movlw 0x00
    option
    movlw 0xF8
    movwf TMR0
    movlw .30
    movwf 0x0D
loop:
    movf 0x0D,w
    andlw 0x03
    call table
    addwf 0x0E,f
    movf TMR0,w
    movwf 0x0F
    decfsz 0x0D,f
    goto loop
    goto high_page
back:
    clrwdt
done:
    goto done

table:
    addwf PCL,f
    retlw 1
    retlw 2
    retlw 4
    retlw 8

    org 0x150
high_page:
    movlw 0x5C
    movwf 0x10
    goto back

    org 0x1FF
    goto start
    end
