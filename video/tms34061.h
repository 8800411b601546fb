#pragma once
// The TMS34061 video system controller with the 256 KiB of video RAM behind it. Held by value by
// the video board that owns it; the board renders from `vram`, moves `beamLine`, fires the
// vertical interrupt at the point the chip asks for and routes `irqLine` to its processor.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>

struct Tms34061 {
    static constexpr uint32_t kVramSize = 0x40000;
    static constexpr uint32_t kVramMask = kVramSize - 1;
    static constexpr int kRegisterCount = 18;

    // Register indexes (column >> 2).
    enum Register : int {
        HorizontalEndSync = 0,
        HorizontalEndBlank = 1,
        HorizontalStartBlank = 2,
        HorizontalTotal = 3,
        VerticalEndSync = 4,
        VerticalEndBlank = 5,
        VerticalStartBlank = 6,
        VerticalTotal = 7,
        DisplayUpdate = 8,
        DisplayStart = 9,
        VerticalInterrupt = 10,
        Control1 = 11,
        Control2 = 12,
        Status = 13,
        XyOffset = 14,
        XyAddress = 15,
        DisplayAddress = 16,
        VerticalCounter = 17,
    };

    // The access a (column, row, function) triple makes.
    enum Function : int {
        RegisterAccess = 0,
        XyAccess = 1,
        RegisterAccessAlt = 2,
        DirectAccess = 3,
        ShiftToMemory = 4,
        MemoryToShift = 5,
    };

    ZSTATE_WIRED uint8_t rowshift = 8; // log2 of the bytes in one VRAM row; the board sets it, reset keeps it
    std::array<uint16_t, kRegisterCount> regs{};
    uint16_t xmask = 0;
    ZSTATE_RANGE(0, 9) uint8_t yshift = 0;
    uint8_t latchdata = 0;  // written into latchram beside every VRAM write
    uint32_t shiftOffs = 0; // VRAM offset of the row held in the shift register
    std::array<uint8_t, kVramSize> vram{};
    std::array<uint8_t, kVramSize> latchram{};
    bool timerArmed = false;
    int32_t timerLine = 0;
    int32_t timerPixel = 0;
    bool irqLine = false;
    int32_t beamLine = 0; // display line counted from the end of vertical blanking; the board writes it

    void reset();
    int read(uint32_t column, uint32_t row, int function);
    void write(uint32_t column, uint32_t row, int function, uint8_t data);
    // The chip's vertical interrupt, called by the board when its beam reaches the timer point.
    void raiseVerticalInterrupt();
    // The post-access step of the XY address register that column bits 1-4 ask for.
    void adjustXyAddress(uint32_t column);

private:
    int readRegister(uint32_t column);
    void writeRegister(uint32_t column, uint8_t data);
    uint32_t xyAddress() const;
    uint32_t rowAddress(uint32_t column) const;
    uint32_t rowBytes() const;
    uint32_t highBitsFromControl2() const;
};
