#pragma once
// The display serial input of the SCORPION1 board: select, data (active low) and clock lines of
// one latch, collected into bytes for whichever display is fitted. Held by value by the driver.
#include <cstdint>

struct Z20BfmVfdShift {
    int32_t clk = 0;   // last clock level
    int32_t count = 0; // bits collected, 0-7
    uint8_t shift = 0; // bits collected, first bit highest
    uint8_t inReset = 0;
    uint8_t byte = 0;      // last complete byte
    uint8_t ready = 0;     // byte waits to be taken
    uint8_t resetSeen = 0; // a select-line fall waits to be taken (not stored)

    // The latch byte, whose bits 5 (select), 6 (data) and 7 (clock) changed.
    void clockIn(uint8_t latch);
};
