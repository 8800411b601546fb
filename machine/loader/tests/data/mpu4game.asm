* A tiny MPU4 game program for the loader tests: counts its power-ons in NVRAM byte $0010 and
* then counts in a loop in byte $0011, so that a test sees both the RAM file and the running board.
        ORG     $C000
start   LDS     #$07F0
        LDA     $0010
        INCA
        STA     $0010
loop    INC     $0011
        BRA     loop

        ORG     $FFF0
        FDB     start, start, start, start, start, start, start, start
