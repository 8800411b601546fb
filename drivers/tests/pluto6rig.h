#pragma once
// The PLUTO6 board wired the way the test program (drivers/tests/programs/pluto6prog.s) expects:
// three reels with their optos at half-step 1, a pulse hopper on output 33 sensed on line 21, a
// ticket dispenser on output 60 with its notch on line 4, LED digits 0-3 on column 15, the
// EEPROM, the ccTalk devices on port 4 and the serial random-number unit on port 1. Shared by
// the board's tests, its save-state tests and its benchmark.
#include "drivers/tpluto6.h"

inline void wirePluto6TestBoard(PLUTO6& b)
{
    b.reelsFitted = 3;
    b.optoActiveHigh = true;
    b.optoWinStart = 0;
    b.optoWinEnd = 2;
    b.pulseHopperOut = 33;
    b.pulseHopperSense = 21;
    b.ticketMotorOut = 60;
    b.ticketNotchLine = 4;
    b.e2romFitted = true;
    b.segMap = {15, 3, 15, 2, 15, 1, 15, 0};
    b.rtcBase = 0x2E000000;
    for (int device = 0; device < 4; ++device)
        b.attachCcTalk(device, 4);
    b.rngPort = 1;
}
