; The MAYGAYM2 test's I/O PIC: lamp column 2 and meter 0 over the board's bus, then it answers
; every byte from the main processor with the switch byte of the column it latched.
        processor p16c64
        include "p16c64.inc"
        errorlevel -302
        __CONFIG 0x3FF9

        org     0
        goto    main
        org     4
        retfie

; One bus write: address in the low five bits of port A, data on port B, taken as the strobe
; (port A bit 5) falls.
buswrite macro address, value
        movlw   0x20 | address
        movwf   PORTA
        movlw   value
        movwf   PORTB
        movlw   address
        movwf   PORTA
        endm

main:
        bsf     STATUS,RP0
        clrf    TRISA
        clrf    TRISB
        movlw   0x17                    ; parallel slave port on, port E inputs
        movwf   TRISE
        bcf     STATUS,RP0
        buswrite 5, 0xA5                ; lamps 32-39
        buswrite 6, 0x3C                ; lamps 40-47
        buswrite 8, 0x02                ; latch column 2
        buswrite 4, 0x01                ; meter 0
serve:
        bsf     STATUS,RP0
wait:   btfss   TRISE,IBF
        goto    wait
        movlw   0xFF
        movwf   TRISB
        bcf     STATUS,RP0
        movf    PORTD,W                 ; take the byte
        movlw   0x12                    ; address 18, strobe low: the switch byte
        movwf   PORTA
        movf    PORTB,W
        movwf   PORTD
        bsf     STATUS,RP0
        clrf    TRISB
        bcf     STATUS,RP0
        goto    serve
        end
