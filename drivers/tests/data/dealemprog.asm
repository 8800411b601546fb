* The Dealem video tests' 6809 program: programs the CRT controller's R0-R9 for a frame of
* 32 rows of 8 scan lines (128 cycles a line), fills the attribute and code halves of video RAM
* with a pattern, then waits; its NMI handler counts the frames in RAM bytes $0010-$0011.
*   cell n: attribute = n AND $FF at $1000 + n, code = NOT (n AND $FF) at $2000 + n
        ORG     $C000
start   LDS     #$07F0
        CLR     $0010
        CLR     $0011
        LDX     #crtc
        CLRA
regs    STA     $0800
        LDB     ,X+
        STB     $0801
        INCA
        CMPA    #10
        BNE     regs
        LDX     #$1000
        CLRB
attr    STB     ,X+
        INCB
        CMPX    #$1000+1240
        BNE     attr
        LDX     #$2000
        CLRB
code    TFR     B,A
        COMA
        STA     ,X+
        INCB
        CMPX    #$2000+1240
        BNE     code
idle    BRA     idle

nmi     INC     $0011
        BNE     nmidone
        INC     $0010
nmidone RTI

* R0 63: 64 characters a line; R1 40 shown; R2 50 and R3 $31: syncs; R4 31: 32 rows;
* R5 0; R6 31 rows shown; R7 31: vertical sync on the last row; R8 0; R9 7: 8 scan lines.
crtc    FCB     63, 40, 50, $31, 31, 0, 31, 31, 0, 7

        ORG     $FFF0
        FDB     start, start, start, start, start, start, nmi, start
