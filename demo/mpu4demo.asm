*******************************************************************************
*
*  ZENDRY DEMO - a small three-reel fruit machine for the MPU4 board
*
*  Our own program, written for the emulator's demo machine: it drives the
*  cabinet the way a real MPU4 game does, through the board's PIAs, so that
*  every path from the program to the lamps, reels, display, meters and sound
*  chip is exercised by something that looks like a game.
*
*  What it does
*    - attract mode: a chasing row of lamps, "INSERT COIN" or "PRESS START"
*      with the credits on the alphanumeric display
*    - coins on the AUX2 inputs buy credits (kept in battery-backed RAM) and
*      click the coin-in meter once per credit
*    - the start button costs one credit and spins three stepper reels; each
*      reel homes on its opto and lands on a stop picked at random
*    - a win adds credits, clicks the "won" meter once per credit and plays a
*      rising tune on the AY while the lamps flash
*    - when the mains goes (the AC sense stops), it counts the power failure
*      and saves the credits and the count, then waits for the power to die
*
*  The image is 32 KiB at $8000-$FFFF. It is assembled at build time; the
*  binary is never kept in the source tree.
*
*  Timing: everything cabinet-facing runs in the 1 ms interrupt of timer 1 of
*  the main board's 6840; the main loop runs the game and talks to the
*  display and the sound chip, which the interrupt never touches.
*
*******************************************************************************

*------------------------------------------------------------------------------
* Board addresses
*------------------------------------------------------------------------------
PTM      EQU $0900          ; 6840 timer (IC2)
PTMCR13  EQU PTM            ; control register 1 or 3, chosen by CR2 bit 0
PTMCR2   EQU PTM+1          ; write: control register 2, read: status
PTMT1    EQU PTM+2          ; timer 1 latch (write) / counter (read), MSB first

IC3      EQU $0A00          ; A: lamps 0-63, B: lamps 64-127
*                             CA2: display data, CB2: display enable (low = reset)
IC4      EQU $0B00          ; B: reel optos (bit 6 reel 1 .. bit 3 reel 4)
*                             CA2: lamp/switch strobe bit 1
IC5      EQU $0C00          ; A: AUX1 inputs, B: AUX2 inputs (coin optos)
*                             CB2: AY bus BC2
IC6      EQU $0D00          ; A: AY data bus, B: reels 1 (low nibble) and 2
*                             CA2: AY bus BC1, CB2: AY bus BDIR
IC7      EQU $0E00          ; A: reels 3 (low nibble) and 4, B: meters 0-6
*                             CA2: strobe bit 0, CB2: meter latch bit 7
IC8      EQU $0F00          ; A: switch column of the strobe, B: triacs
*                             CA2: strobe bit 2, CB2: display clock

* Registers of a 6821
PA       EQU 0              ; port A data (direction when CRA bit 2 is clear)
CRA      EQU 1
PB       EQU 2              ; port B data (direction when CRB bit 2 is clear)
CRB      EQU 3

* Control register values
CR_DDR   EQU $00            ; select the direction register
CR_IN    EQU $04            ; data register; C2 an input, no interrupts
CR_LOW   EQU $34            ; data register; C2 a manual output, driven low
CR_HIGH  EQU $3C            ; data register; C2 a manual output, driven high

* AY-3-8910 registers
AY_AFINE EQU 0              ; channel A tone period, low 8 bits
AY_ACRS  EQU 1              ; channel A tone period, high 4 bits
AY_MIXER EQU 7              ; tone/noise enables, active low
AY_AVOL  EQU 8              ; channel A level 0-15

*------------------------------------------------------------------------------
* Game constants
*------------------------------------------------------------------------------
TICKHZ   EQU 1000           ; interrupts per second
PTMLATCH EQU 1719           ; 1.72 MHz E clock / 1720 = 1 kHz

REELS    EQU 3
STEPS    EQU 96             ; half steps per turn of a reel
STOPS    EQU 16             ; symbols on a reel band
STOPSTEP EQU STEPS/STOPS    ; half steps from one symbol to the next

SW_START EQU $01            ; switch column 3, bit 0: the start button
SWCOLS   EQU 4              ; strobes 0-3 read switch columns

MAXCRED  EQU 99             ; the display has two digits for credits
NVMAGIC  EQU $5A44          ; "ZD": the battery-backed credits are valid
NVCHECK  EQU $A5            ; credits XOR this is kept beside them
PFMS     EQU 60             ; ms without a fall of the AC sense: the power is going

METERIN  EQU $01            ; meter 0: credits bought
METERWON EQU $02            ; meter 1: credits won
MON      EQU 60             ; ms a meter coil is held for one click
MOFF     EQU 40             ; ms between clicks

CHASEMS  EQU 100            ; attract lamp chase step
LAMPTMS  EQU 200            ; power-on lamp test
HOMESTEP EQU 3              ; rest position of a reel, half steps past its flag
NOTEMS   EQU 120            ; length of one note of the win tune
BRIGHT   EQU $FF            ; display duty code: full brightness

* Game states
ST_IDLE  EQU 0              ; attract, waiting for coins and start
ST_SPIN  EQU 1              ; reels turning
ST_WIN   EQU 2              ; paying a win: lamps flash, tune plays

* Lamps (lamp number = block x 64 + strobe x 8 + bit)
L_REEL   EQU %00000111      ; strobes 0-2, bits 0-2: reel backlights, row x reel
L_START  EQU $01            ; strobe 6 bit 0: lamp 48, start button
L_COIN   EQU $02            ; strobe 6 bit 1: lamp 49, insert coin
L_WIN    EQU $04            ; strobe 6 bit 2: lamp 50, win

* Symbols
CHERRY   EQU 0
LEMON    EQU 1
ORANGE   EQU 2
PLUM     EQU 3
BELL     EQU 4
MELON    EQU 5
BAR      EQU 6
SEVEN    EQU 7

*------------------------------------------------------------------------------
* RAM ($0000-$07FF, battery-backed)
*------------------------------------------------------------------------------
         ORG $0000
* Kept across power cycles
NVSIG    RMB 2              ; NVMAGIC when the credits below are valid
CREDITS  RMB 1              ; 0-MAXCRED
NVSUM    RMB 1              ; CREDITS XOR NVCHECK
NVDOWNS  RMB 1              ; power failures the program has seen, wraps
NVDSUM   RMB 1              ; NVDOWNS XOR NVCHECK

* Working variables: cleared at every reset
WORK     EQU *
TICK     RMB 2              ; 1 ms ticks, free running
STROBE   RMB 1              ; lamp and switch strobe 0-7
MAINSMS  RMB 1              ; ms since the AC sense last fell
LAMPA    RMB 8              ; lamps 0-63, one byte per strobe
LAMPB    RMB 8              ; lamps 64-127
SWRAW    RMB SWCOLS         ; switch columns as last read
SWITCH   RMB SWCOLS         ; switch columns, debounced (two reads agree)
SWLAST   RMB 1              ; start button as the game last saw it
PRESSED  RMB 1              ; non-zero: the start button was just pressed
COINRAW  RMB 1              ; coin inputs as last read
COINCNT  RMB 1              ; reads the coin inputs have held still
COINDB   RMB 1              ; coin inputs, debounced
COININ   RMB 1              ; credits bought (interrupt counts, wraps)
COINSEEN RMB 1              ; credits bought that the game has taken
MREQ     RMB 2              ; meter clicks asked for, meters 0 and 1 (game)
MDONE    RMB 2              ; meter clicks given (interrupt)
MTIME    RMB 1              ; ms left of the current meter coil phase
MLINES   RMB 1              ; meter coils being driven
OPTOS    RMB 1              ; IC4 port B as read after the last reel step
RSTATE   RMB REELS          ; non-zero: the reel is spinning
RPHASE   RMB REELS          ; index of the next coil pattern, 0-7
RCOIL    RMB REELS          ; coil pattern the reel is held with
RPOS     RMB REELS          ; half step 0-95, 0 at the opto's leading edge
RHOME    RMB REELS          ; the opto edge was passed during this spin
ROPTO    RMB REELS          ; opto level after the previous step
RMIN     RMB REELS          ; half steps still to turn before it may stop
RTARGET  RMB REELS          ; half step to stop at
RSTOP    RMB REELS          ; symbol index the reel is stopping on
SYM      RMB REELS          ; symbols on the win line
STATE    RMB 1
SEED     RMB 2              ; random number generator
TIMER    RMB 2              ; tick at which the state's next action is due
CHASE    RMB 1              ; attract chase lamp pattern
WINAMT   RMB 1              ; credits won by the last spin
NOTE     RMB 1              ; notes of the win tune played so far
MSG      RMB 2              ; 11-character message on the display
TEXT     RMB 16             ; display text wanted
SHOWN    RMB 16             ; display text as last sent
ASHIFT   RMB 1              ; display byte being shifted out
LTDONE   RMB 1              ; non-zero: the power-on lamp test is over
WORKEND  EQU *

STACKTOP EQU $0800

*------------------------------------------------------------------------------
* Program
*------------------------------------------------------------------------------
         ORG $8000

RESET    orcc #$50           ; no interrupts while the board is set up
         lds #STACKTOP
         ldx #WORK
CLRW     clr ,x+
         cmpx #WORKEND
         blo CLRW
         jsr NVLOAD
         jsr PIAINIT
         jsr AYINIT
         ldd #$ACE1          ; any non-zero seed
         std SEED
         ldx #M_INSERT
         stx MSG
         jsr PTMINIT
         jsr HOMEREELS
         andcc #$EF          ; IRQ on: the cabinet starts ticking

MAIN     jsr RANDOM          ; stirred on every pass: the player's timing decides
         jsr INPUTS
         jsr COINS
         ldx #STATES
         lda STATE
         lsla
         jsr [a,x]
         jsr SHOWLAMPS
         jsr DISPLAY
         bra MAIN

STATES   FDB IDLE,SPIN,WIN

*------------------------------------------------------------------------------
* Set-up
*------------------------------------------------------------------------------

* Battery-backed credits: kept when the signature and check byte agree. The
* power failure count has a check byte of its own: a bad count alone starts
* again from none and leaves the credits alone.
NVLOAD   ldd NVSIG
         cmpd #NVMAGIC
         bne NVBAD
         lda CREDITS
         cmpa #MAXCRED
         bhi NVBAD
         eora #NVCHECK
         cmpa NVSUM
         bne NVBAD
         lda NVDOWNS
         eora #NVCHECK
         cmpa NVDSUM
         beq NVOK
         clr NVDOWNS
         bra NVSAVE
NVBAD    clr CREDITS
         clr NVDOWNS
         bra NVSAVE
NVOK     rts

NVSAVE   lda CREDITS
         eora #NVCHECK
         sta NVSUM
         lda NVDOWNS
         eora #NVCHECK
         sta NVDSUM
         ldd #NVMAGIC
         std NVSIG
         rts

* Each PIA row: address, then direction A, control A, direction B, control B.
PIAINIT  ldu #PIATAB
PI1      ldx ,u++
         beq PIX
         lda #CR_DDR
         sta CRA,x
         sta CRB,x
         ldd ,u++
         sta PA,x
         stb CRA,x
         ldd ,u++
         sta PB,x
         stb CRB,x
         clra
         sta PA,x            ; every output starts low
         sta PB,x
         bra PI1
PIX      rts

PIATAB   FDB IC3
         FCB $FF,CR_LOW,$FF,CR_LOW   ; lamps; display data low, display held in reset
         FDB IC4
         FCB $00,CR_LOW,$00,CR_IN    ; strobe bit 1; optos in
         FDB IC5
         FCB $00,CR_IN,$00,CR_LOW    ; AUX ports in; BC2 low for the whole run
         FDB IC6
         FCB $FF,CR_LOW,$FF,CR_LOW   ; AY bus inactive; reels 1 and 2
         FDB IC7
         FCB $FF,CR_LOW,$7F,CR_LOW   ; reel 3; meters (bit 7 reads meter sense)
         FDB IC8
         FCB $00,CR_LOW,$FF,CR_HIGH  ; switches in, triacs; display clock idles high
         FDB 0

* Timer 1 runs continuously from the E clock and interrupts every millisecond.
PTMINIT  ldd #PTMLATCH
         std PTMT1
         lda #$01
         sta PTMCR2          ; CR2: the next write to PTM goes to CR1
         lda #$42
         sta PTMCR13         ; CR1: E clock, interrupt on, timers out of reset
         rts

* Every register of the AY gets a known value: all channels silent and off,
* every period long, so nothing in the chip toggles while it is
* not playing.
AYINIT   ldu #AYTAB
         clra
AI1      ldb ,u+
         jsr AYWRITE
         inca
         cmpa #14
         blo AI1
         rts

AYTAB    FCB $FF,$0F,$FF,$0F,$FF,$0F ; tone periods A, B, C: longest
         FCB $1F                     ; noise period: longest
         FCB $3F                     ; mixer: tones and noise off, ports in
         FCB 0,0,0                   ; levels A, B, C
         FCB $FF,$3F,0               ; envelope period long, shape 0

*------------------------------------------------------------------------------
* AY bus. A = register, B = value. The board decodes BDIR (IC6 CB2), BC2
* (IC5 CB2, held low) and BC1 (IC6 CA2): BDIR+BC1 latches the address,
* BDIR alone writes the data.
*------------------------------------------------------------------------------
AYWRITE  pshs a,b
         sta IC6+PA          ; register number on the bus
         lda #CR_HIGH
         sta IC6+CRA         ; BC1 high
         sta IC6+CRB         ; BDIR high: address latched
         lda #CR_LOW
         sta IC6+CRB         ; BDIR low: bus inactive
         stb IC6+PA          ; the value on the bus
         sta IC6+CRA         ; BC1 low
         lda #CR_HIGH
         sta IC6+CRB         ; BDIR high: value written
         lda #CR_LOW
         sta IC6+CRB         ; bus inactive again
         puls a,b,pc

*------------------------------------------------------------------------------
* Inputs and credits (main loop)
*------------------------------------------------------------------------------

* Start button edge: PRESSED is set on the pass that first sees it down.
INPUTS   lda SWITCH+3
         anda #SW_START
         ldb SWLAST
         sta SWLAST
         comb
         pshs b
         anda ,s+
         sta PRESSED
         rts

* Credits the interrupt counted since the last look; COININ is written only
* by the interrupt and COINSEEN only here, so no lock is needed.
COINS    ldb COININ
         tfr b,a
         suba COINSEEN
         beq COX
         stb COINSEEN
         pshs a
         adda MREQ           ; one click of the coin-in meter per credit
         sta MREQ
         puls a
         adda CREDITS
         cmpa #MAXCRED
         bls CO1
         lda #MAXCRED
CO1      sta CREDITS
         jsr NVSAVE
COX      rts

* 16-bit Galois shift register; the low byte is the random number.
RANDOM   ldd SEED
         lsra
         rorb
         bcc RND1
         eora #$B4
RND1     std SEED
         rts

*------------------------------------------------------------------------------
* Game states (main loop)
*------------------------------------------------------------------------------

* Attract: chase the lamps, invite a coin or a start.
IDLE     ldd TICK
         subd TIMER
         bmi ID1
         ldd TICK
         addd #CHASEMS
         std TIMER
         lda CHASE
         lsla
         bne ID0
         lda #1
ID0      sta CHASE
ID1      ldx #M_INSERT
         lda CREDITS
         beq ID2
         ldx #M_START
ID2      stx MSG
         tst PRESSED
         beq IDX
         tsta                ; A = credits
         beq IDX
         deca
         sta CREDITS
         jsr NVSAVE
         jsr SPINUP
         lda #ST_SPIN
         sta STATE
         ldx #M_LUCK
         stx MSG
IDX      rts

* Pick a stop for each reel and set the reels turning. Each reel turns at
* least once round, so it passes its opto edge before it may stop; the later
* reels turn longer, so the reels stop left to right.
SPINUP   clrb
SU1      pshs b
         jsr RANDOM
         puls b
         lda SEED+1
         anda #STOPS-1
         ldx #RSTOP
         sta b,x
         pshs a              ; stop x 6 (STOPSTEP) = half step of the stop
         lsla
         adda ,s+
         lsla
         ldx #RTARGET
         sta b,x
         ldx #SPINMIN
         lda b,x
         ldx #RMIN
         sta b,x
         ldx #RHOME
         clr b,x
         ldx #OPTOBIT        ; a reel resting on its flag must leave it first
         lda b,x
         anda IC4+PB
         beq SU2
         lda #1
SU2      ldx #ROPTO
         sta b,x
         lda #1              ; last: the interrupt takes the reel from here
         ldx #RSTATE
         sta b,x
         incb
         cmpb #REELS
         blo SU1
         rts

* Power-on: every reel turns once round and comes to rest where it stood, as a
* cabinet finds its reels' opto flags when it is switched on. A reel standing
* at rest is HOMESTEP half steps past the opto flag's leading edge.
HOMEREELS
         clrb
HR1      lda #HOMESTEP
         ldx #RTARGET
         sta b,x
         lda #STEPS
         ldx #RMIN
         sta b,x
         ldx #RHOME
         clr b,x
         ldx #OPTOBIT        ; a reel resting on its flag must leave it first
         lda b,x
         anda IC4+PB
         beq HR2
         lda #1
HR2      ldx #ROPTO
         sta b,x
         lda #1
         ldx #RSTATE
         sta b,x
         incb
         cmpb #REELS
         blo HR1
         rts

* Spinning: wait for the last reel, then score the line.
SPIN     lda RSTATE
         ora RSTATE+1
         ora RSTATE+2
         bne SPX
         jsr SCORE
         lda WINAMT
         beq SPLOSE
         adda CREDITS
         cmpa #MAXCRED
         bls SP1
         lda #MAXCRED
SP1      sta CREDITS
         jsr NVSAVE
         lda MREQ+1          ; one click of the won meter per credit
         adda WINAMT
         sta MREQ+1
         clr NOTE
         ldd TICK
         std TIMER
         ldx #M_WIN
         stx MSG
         lda #ST_WIN
         sta STATE
SPX      rts
SPLOSE   clr STATE           ; ST_IDLE
         rts

* Score the win line: three alike pay from the table, otherwise a cherry on
* the first reel pays 1 and cherries on the first two reels pay 2.
SCORE    ldx #STRIP1
         ldb RSTOP
         lda b,x
         sta SYM
         ldx #STRIP2
         ldb RSTOP+1
         lda b,x
         sta SYM+1
         ldx #STRIP3
         ldb RSTOP+2
         lda b,x
         sta SYM+2
         clr WINAMT
         lda SYM
         cmpa SYM+1
         bne SC1
         cmpa SYM+2
         bne SC1
         ldx #PAYTAB
         lda a,x
         sta WINAMT
         rts
SC1      lda SYM
         cmpa #CHERRY
         bne SCX
         lda #1
         ldb SYM+1
         cmpb #CHERRY
         bne SC2
         lda #2
SC2      sta WINAMT
SCX      rts

* Paying a win: one note of the tune every NOTEMS, then silence and attract.
WIN      ldd TICK
         subd TIMER
         bmi WNX
         ldd TICK
         addd #NOTEMS
         std TIMER
         ldb NOTE
         cmpb #TUNELEN
         bhs WNEND
         ldx #TUNE
         lslb
         ldd b,x             ; tone period of the note
         pshs a
         lda #AY_AFINE
         jsr AYWRITE
         puls b
         lda #AY_ACRS
         jsr AYWRITE
         lda #AY_MIXER
         ldb #$3E            ; channel A tone on
         jsr AYWRITE
         lda #AY_AVOL
         ldb #15
         jsr AYWRITE
         inc NOTE
WNX      rts
WNEND    jsr AYINIT          ; silence, and the chip back at rest
         clr STATE           ; ST_IDLE
         rts

*------------------------------------------------------------------------------
* Lamps (main loop): the interrupt shows LAMPA/LAMPB column by column.
*------------------------------------------------------------------------------
SHOWLAMPS
* Power-on lamp test: every lamp lit for the first LAMPTMS ms, as a cabinet
* shows its bulbs are good (and a cabinet window sees the machine come up).
         tst LTDONE
         bne SL0
         ldd TICK
         cmpd #LAMPTMS
         bhs SLT2
         lda #$FF            ; every lamp on
         bra LAMPSALL
SLT2     inc LTDONE
         clra                ; every lamp off, then the lamps of the state
         bsr LAMPSALL
SL0      lda #L_REEL         ; reel backlights on
         sta LAMPA
         sta LAMPA+2
         ldb STATE
         cmpb #ST_WIN
         bne SL1
         ldb NOTE            ; the win line flashes with the tune
         andb #1
         beq SL1
         clra
SL1      sta LAMPA+1
* Chase row (strobe 4, lamps 32-39): chases in attract, flashes on a win.
         clra
         ldb STATE
         bne SL2
         lda CHASE
         bra SL3
SL2      cmpb #ST_WIN
         bne SL3
         ldb NOTE
         andb #1
         beq SL3
         lda #$FF
SL3      sta LAMPA+4
* Button and panel lamps (strobe 6).
         clra
         ldb STATE
         bne SL5
         ldb CREDITS
         beq SL4
         ora #L_START
         bra SL6
SL4      ora #L_COIN
         bra SL6
SL5      cmpb #ST_WIN
         bne SL6
         ora #L_WIN
SL6      sta LAMPA+6
         rts

* A into every byte of LAMPA and LAMPB.
LAMPSALL ldx #LAMPA
LA1      sta ,x+
         cmpx #LAMPB+8
         blo LA1
         rts

*------------------------------------------------------------------------------
* Alphanumeric display (main loop). 16 characters: an 11-character message,
* " CR" and the credits. The display takes bytes most significant bit first,
* one bit on each falling edge of its clock.
*------------------------------------------------------------------------------
DISPLAY  ldx MSG             ; the message
         ldy #TEXT
         ldb #11
DP1      lda ,x+
         sta ,y+
         decb
         bne DP1
         lda STATE
         cmpa #ST_WIN
         bne DP2
         lda WINAMT          ; "YOU WIN nn"
         jsr DIGITS
         std TEXT+8
DP2      ldd #$2043          ; " C"
         std TEXT+11
         lda #'R'
         sta TEXT+13
         lda CREDITS
         jsr DIGITS
         std TEXT+14
* Send only when the text changed.
         ldx #TEXT
         ldy #SHOWN
         ldb #16
DP3      lda ,x+
         cmpa ,y+
         bne DP4
         decb
         bne DP3
         rts
DP4      ldx #TEXT
         ldy #SHOWN
         ldb #16
DP5      lda ,x+
         sta ,y+
         decb
         bne DP5
* A reset pulse clears the display and puts the next character at the left.
         lda #CR_LOW
         sta IC3+CRB
         lda #CR_HIGH
         sta IC3+CRB
         lda #BRIGHT
         jsr ASEND
         ldx #SHOWN
         ldb #16
DP6      lda ,x+
         pshs b
         jsr ASEND
         puls b
         decb
         bne DP6
         rts

* One byte to the display: data on IC3 CA2, clock on IC8 CB2.
ASEND    sta ASHIFT
         ldb #8
AS1      lda #CR_LOW
         lsl ASHIFT
         bcc AS2
         lda #CR_HIGH
AS2      sta IC3+CRA         ; data line
         lda #CR_LOW
         sta IC8+CRB         ; clock falls: the display takes the bit
         lda #CR_HIGH
         sta IC8+CRB
         decb
         bne AS1
         rts

* A = 0-99 -> A = tens character, B = units character.
DIGITS   ldb #'0'-1
DG1      incb
         suba #10
         bcc DG1
         adda #10+'0'
         exg a,b
         rts

*------------------------------------------------------------------------------
* 1 ms interrupt: lamp and switch strobe, coins, reels, meters.
*------------------------------------------------------------------------------
IRQ      lda PTMCR2          ; status, then the counter: clears timer 1's flag
         lda PTMT1
         ldd TICK
         addd #1
         std TICK

* Mains: the AC sense on IC4 CA1 falls once every 20 ms, and each fall sets
* bit 7 of IC4's control register A. When it has not fallen for PFMS ms the
* power is going: count the failure, save it with the credits (the main loop
* may have been between changing the credits and saving them) and stop, with
* interrupts off, until the power has gone.
         lda IC4+CRA
         bpl MS1
         lda IC4+PA          ; reading port A clears the flag
         clr MAINSMS
         bra MSX
MS1      inc MAINSMS
         lda MAINSMS
         cmpa #PFMS
         blo MSX
         inc NVDOWNS
         jsr NVSAVE
PFSTOP   bra PFSTOP
MSX

* Lamps off before the strobe moves, so no column ghosts onto the next, and
* once more after it: the first write on a new strobe closes the old column.
         clra
         sta IC3+PA
         sta IC3+PB
         lda STROBE
         inca
         anda #7
         sta STROBE
         ldb #CR_LOW         ; strobe bit 0 on IC7 CA2
         bita #1
         beq ST1
         ldb #CR_HIGH
ST1      stb IC7+CRA
         ldb #CR_LOW         ; strobe bit 1 on IC4 CA2
         bita #2
         beq ST2
         ldb #CR_HIGH
ST2      stb IC4+CRA
         ldb #CR_LOW         ; strobe bit 2 on IC8 CA2
         bita #4
         beq ST3
         ldb #CR_HIGH
ST3      stb IC8+CRA
         tfr a,b
         clra
         sta IC3+PA
         sta IC3+PB
         ldx #LAMPA          ; this column's lamps
         lda b,x
         sta IC3+PA
         ldx #LAMPB
         lda b,x
         sta IC3+PB

* Switch column of this strobe; a change counts when two reads agree.
         cmpb #SWCOLS
         bhs SWX
         lda IC8+PA
         ldx #SWRAW
         cmpa b,x
         bne SW1
         ldx #SWITCH
         sta b,x
         ldx #SWRAW
SW1      sta b,x
SWX

* Coins on AUX2 bits 0-3: a coin counts when its opto has held for 3 ms.
         lda IC5+PB
         anda #$0F
         cmpa COINRAW
         beq CN1
         sta COINRAW
         clr COINCNT
         bra CNX
CN1      ldb COINCNT
         cmpb #3
         beq CNX
         incb
         stb COINCNT
         cmpb #3
         bne CNX
         ldb COINDB          ; settled: count the newly covered optos
         sta COINDB
         comb
         pshs b
         anda ,s+
         ldx #COINVAL
CN2      lsra
         bcc CN3
         ldb ,x
         addb COININ
         stb COININ
CN3      leax 1,x
         tsta
         bne CN2
CNX

* Reels: one half step every 2 ms. First every turning reel gets its next
* coil pattern, then the optos are read back and the steps counted.
         lda TICK+1
         anda #1
         lbne RLX
         clrb
RL1      ldx #RSTATE
         tst b,x
         beq RL2
         ldx #RPHASE
         lda b,x
         ldu #COILSEQ
         lda a,u
         ldx #RCOIL
         sta b,x
         ldx #RPHASE
         lda b,x
         inca
         anda #7
         sta b,x
RL2      incb
         cmpb #REELS
         blo RL1
         lda RCOIL+1         ; reels 1 and 2 share IC6 port B
         lsla
         lsla
         lsla
         lsla
         ora RCOIL
         sta IC6+PB
         lda RCOIL+2         ; reel 3 on IC7 port A
         sta IC7+PA
         lda IC4+PB
         sta OPTOS
         clrb
RL3      ldx #RSTATE
         tst b,x
         beq RL7
         ldx #RPOS           ; one half step further round
         lda b,x
         inca
         cmpa #STEPS
         blo RL4
         clra
RL4      sta b,x
         ldx #OPTOBIT        ; A = 1 while the opto sees the home flag
         lda b,x
         anda OPTOS
         beq RL5
         lda #1
         ldx #ROPTO
         tst b,x
         bne RL5
         ldu #RPOS           ; leading edge of the flag: position 0
         clr b,u
         ldu #RHOME
         sta b,u
RL5      ldx #ROPTO
         sta b,x
         ldx #RMIN
         tst b,x
         beq RL6
         dec b,x
         bra RL7
RL6      ldx #RHOME
         tst b,x
         beq RL7
         ldx #RPOS
         lda b,x
         ldx #RTARGET
         cmpa b,x
         bne RL7
         ldx #RSTATE         ; on its stop: the coils hold it there
         clr b,x
RL7      incb
         cmpb #REELS
         blo RL3
RLX

* Meters: one coil at a time, MON ms on and MOFF ms off per click.
         lda MTIME
         beq MT1
         deca
         sta MTIME
         bra MTX
MT1      lda MLINES
         beq MT2
         clr MLINES
         clra
         sta IC7+PB
         lda #MOFF
         sta MTIME
         bra MTX
MT2      lda MREQ
         cmpa MDONE
         beq MT3
         inc MDONE
         lda #METERIN
         bra MT4
MT3      lda MREQ+1
         cmpa MDONE+1
         beq MTX
         inc MDONE+1
         lda #METERWON
MT4      sta MLINES
         sta IC7+PB
         lda #MON
         sta MTIME
MTX      rti

* Interrupts the program does not use: return at once.
NOINT    rti

*------------------------------------------------------------------------------
* Tables
*------------------------------------------------------------------------------

* Half-step coil patterns in the order that turns a reel forwards: one coil,
* then it and its neighbour, then the neighbour alone, round the four coils.
* Pattern n pulls the rotor to half step n+1 of the eight.
COILSEQ  FCB 3,2,6,4,12,8,9,1

* Opto bit of each reel on IC4 port B.
OPTOBIT  FCB $40,$20,$10

* Half steps each reel turns at least: more than a turn, later reels longer.
SPINMIN  FCB 120,180,240

* Credits per coin: AUX2 bits 0-3 are the 10p, 20p, 50p and pound optos.
COINVAL  FCB 1,2,5,10

* Reel bands: 16 symbols each, the symbol at stop n.
STRIP1   FCB CHERRY,LEMON,BELL,ORANGE,PLUM,CHERRY,MELON,LEMON
         FCB BAR,ORANGE,PLUM,SEVEN,LEMON,CHERRY,BELL,ORANGE
STRIP2   FCB LEMON,ORANGE,CHERRY,PLUM,BELL,LEMON,MELON,ORANGE
         FCB SEVEN,PLUM,CHERRY,BAR,LEMON,ORANGE,BELL,PLUM
STRIP3   FCB ORANGE,PLUM,LEMON,BELL,CHERRY,MELON,ORANGE,PLUM
         FCB LEMON,BAR,SEVEN,CHERRY,ORANGE,BELL,LEMON,PLUM

* Three alike, by symbol.
PAYTAB   FCB 5,4,6,8,10,12,20,50

* Win tune: AY tone periods (1.72 MHz / 16 / period Hz): C5 E5 G5 C6 E6 G6 C7 C7
TUNE     FDB 206,163,137,103,82,69,51,51
TUNELEN  EQU 8

* Messages: 11 characters each.
M_INSERT FCC "INSERT COIN"
M_START  FCC "PRESS START"
M_LUCK   FCC "GOOD LUCK  "
M_WIN    FCC "YOU WIN    "

*------------------------------------------------------------------------------
* Vectors
*------------------------------------------------------------------------------
         ORG $FFF2
         FDB NOINT           ; SWI3
         FDB NOINT           ; SWI2
         FDB NOINT           ; FIRQ
         FDB IRQ             ; IRQ: timer 1
         FDB NOINT           ; SWI
         FDB RESET           ; NMI: start again
         FDB RESET           ; reset
         END
