* The plasma tests' MPU4 program: asks for a plasma board reset, then sends three bytes over the
* bit-serial plasma link (IC3 CA2 the data, IC8 CB2 the clock, sampled on its rising edge): two
* idle bits, a start bit, eight data bits least significant first and a stop bit each. RAM $0010
* counts the bytes sent.
        ORG     $C000
start   LDS     #$07F0
        CLR     $0010
        CLR     $0A01           ; IC3 CRA bit 5 clear: plasma reset
        LDA     #$38            ; CA2 a manual output, high: the link idles and the reset re-arms
        STA     $0A01
        STA     $0F03           ; IC8 CB2 high
        LDX     #bytes
next    LDA     ,X+
        BSR     sendbyte
        INC     $0010
        CMPX    #bytes+3
        BNE     next
idle    BRA     idle

* A: the byte.
sendbyte ORCC   #$01
        BSR     sendbit
        ORCC    #$01
        BSR     sendbit
        ANDCC   #$FE            ; start
        BSR     sendbit
        LDB     #8
        STB     $0020
data    LSRA
        BSR     sendbit
        DEC     $0020
        BNE     data
        ORCC    #$01            ; stop: the byte is delivered on this clock
        BSR     sendbit
        RTS

* The carry on CA2, then one clock on CB2: falling, then the rising edge that samples it.
sendbit BCS     one
        LDB     #$30
        BRA     put
one     LDB     #$38
put     STB     $0A01
        LDB     #$30
        STB     $0F03
        LDB     #$38
        STB     $0F03
        RTS

bytes   FCB     $10, $55, $A0

        ORG     $FFF0
        FDB     start, start, start, start, start, start, start, start
