; Exercises the 14-bit instruction set for the PIC16C64 model, run in step with gpsim.
    include <p16c64.inc>
    errorlevel -302

    org 0
    goto start
    org 4
    retfie

start:
    ; TMR0 from the instruction clock through a 1:4 prescaler. RBPU stays set: PORTB's pull-ups
    ; would raise its pins and the port-change flag, which belong to the board, not the chip.
    bsf STATUS,RP0
    movlw 0x91
    movwf OPTION_REG
    bcf STATUS,RP0
    ; arithmetic and logic with every destination
    movlw 0x35
    movwf 0x20
    addlw 0xF0
    addwf 0x20,f
    sublw 0x10
    subwf 0x20,w
    movwf 0x21
    comf 0x21,f
    iorlw 0x81
    andlw 0x7E
    xorlw 0x5A
    movwf 0x22
    addlw 0x0F
    sublw 0x03
    iorwf 0x22,w
    andwf 0x21,f
    xorwf 0x20,f
    rrf 0x22,f
    rlf 0x22,w
    rlf 0x21,f
    rrf 0x20,w
    swapf 0x22,f
    incf 0x22,f
    decf 0x22,w
    movf 0x22,f
    movf 0x23,w
    ; skips
    clrf 0x23
    decfsz 0x23,f
    incfsz 0x23,f
    nop
    bsf 0x23,7
    btfss 0x23,7
    bcf 0x23,0
    btfsc 0x23,0
    clrw
    movlw 0xFF
    movwf 0x24
    incfsz 0x24,f
    goto start
    decfsz 0x24,w
    nop
    ; flags written through STATUS itself
    movlw 0x07
    xorwf STATUS,f
    swapf STATUS,w
    ; indirect addressing over both banks
    movlw 0xA5
    movwf FSR
    movlw 0x77
    movwf INDF
    bsf STATUS,RP0
    movwf 0x30
    movf 0x25,w
    addwf 0x30,f
    bcf STATUS,RP0
    incf FSR,f
    movwf INDF
    movlw 0x2F
    movwf FSR
    comf INDF,f
    rlf INDF,f
    movlw 0xF0
    movwf TMR0
    movlw .40
    movwf 0x40
loop:
    movf 0x40,w
    andlw 0x07
    call table
    addwf 0x41,f
    btfsc INTCON,T0IF
    incf 0x42,f
    bcf INTCON,T0IF
    call nest1
    addwf 0x45,f
    decfsz 0x40,f
    goto loop
    ; a computed jump in another page through PCLATH
    movlw high jump
    movwf PCLATH
    movlw 2
    call jump
    movwf 0x43
    clrf PCLATH
    ; TMR0 on every cycle (the prescaler assigned away)
    bsf STATUS,RP0
    movlw 0x98
    movwf OPTION_REG
    bcf STATUS,RP0
    movlw .120
    movwf 0x44
wait:
    movf TMR0,w
    movwf 0x46
    btfsc INTCON,T0IF
    incf 0x47,f
    bcf INTCON,T0IF
    decfsz 0x44,f
    goto wait
    clrwdt
done:
    goto done

table:
    addwf PCL,f
    retlw 1
    retlw 2
    retlw 4
    retlw 8
    retlw 0x10
    retlw 0x20
    retlw 0x40
    retlw 0x80
nest1:
    call nest2
    return
nest2:
    call nest3
    return
nest3:
    movlw 3
    return

    org 0x300
jump:
    addwf PCL,f
    retlw 0xA1
    retlw 0xA2
    retlw 0xA3
    end
