#pragma once
// The HD6845 CRT controller as the Dealem video extension of the MPU4 board uses it: the sixteen
// registers the 6809 programs, the timing worked out from them, and a scan-line counter clocked in
// processor cycles that reports the vertical sync output. Held by value by its driver, which hands
// it the vsync callback.
#include "base/statemarks.h"

#include <cstdint>
#include <functional>

struct Hd6845 {
    // Registers, as the processor last wrote them.
    uint8_t addrLatch = 0;     // register index, 5 bits
    uint8_t hCharTotal = 0xFF; // R0: characters a line, less one
    uint8_t hDisp = 0;         // R1
    uint8_t hSyncPos = 1;      // R2
    uint8_t syncWidth = 1;     // R3: low nibble horizontal (characters), high nibble vertical (lines)
    uint8_t vCharTotal = 0x7F; // R4: rows a frame, less one
    uint8_t vTotalAdj = 0;     // R5: extra scan lines a frame
    uint8_t vDisp = 0;         // R6
    uint8_t vSyncPos = 0;      // R7
    uint8_t modeControl = 0;   // R8: bits 0 and 1 both set add a scan line to every row
    uint8_t maxRasAddr = 0x1F; // R9: scan lines a row, less one
    uint8_t cursorStartRas = 0;
    uint8_t cursorEndRas = 0;
    uint16_t dispStartAddr = 0; // R12:R13
    uint16_t cursorAddr = 0;    // R14:R15
    // Timing derived from the registers (dots and scan lines).
    uint16_t hPixTotal = 0, vPixTotal = 0;
    uint16_t maxVisX = 0, maxVisY = 0;
    uint16_t hSyncOn = 0, hSyncOff = 0, vSyncOn = 0, vSyncOff = 0;
    bool hasValid = false;
    // Scan counters.
    uint8_t rasterCounter = 0;
    uint8_t lineCounter = 0;
    uint8_t adjustCounter = 0;
    uint8_t vsyncWidthCounter = 0;
    bool adjustActive = false;
    bool lineEnableFf = false;
    bool vsyncFf = false;
    bool vsync = false;
    uint16_t lineAddress = 0;
    uint16_t currentDispAddr = 0;
    bool lineTimerOn = false;
    // Processor cycles left in the current scan line: between steps at most one line of 512.
    ZSTATE_RANGE(0, 512) int32_t lineLeft = 0;

    ZSTATE_NOT_SAVED std::function<void(bool level)> onVsync;

    // Register access through the two bus addresses: the index latch and the data register.
    void selectRegister(uint8_t value) { addrLatch = static_cast<uint8_t>(value & 0x1F); }
    void writeRegister(uint8_t value);
    uint8_t readRegister() const;

    // Works the timing out again after a register write; starts the line timer the first time
    // the timing is usable.
    void recompute();
    // Advances the scan counters by processor cycles; a scan line lasts (R0 + 1) x 2 cycles.
    void clock(int32_t cycles);
    // The cycles of one scan line.
    int32_t lineCycles() const { return hCharTotal * 2 + 2; }

private:
    void endScanLine();
};
