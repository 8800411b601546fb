#pragma once
// The MPU4 video board's picture: the SCN2674 video controller as the board uses it (registers,
// commands, character-row timing and its interrupts) and the display state that turns the row
// table, the character maps and the 4-plane character graphics in the board's RAM into a
// 504 x 296 picture, with per-row palettes written while the rows are scanned or a 256-entry
// RAMDAC palette. Both are held by value by the video board.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <vector>

struct Z20Scn2674 {
    static constexpr int32_t kRowCycles = 5550; // video processor cycles per character row
    static constexpr int kRows = 37;

    uint8_t cursorOn = 0;
    uint8_t dispOpt = 0;
    uint8_t delayedCmd = 0; // a delayed command waits for the next frame start
    int32_t timer2 = 0;
    int32_t rowCountdown = 0; // cycles to the next character row
    ZSTATE_RANGE(0, 14) uint8_t irPtr = 0;
    uint8_t opt37 = 0;
    uint8_t displayOn = 0;
    std::array<uint8_t, 15> ir{}; // initialisation registers IR0-IR14
    uint8_t irqReg = 0;
    uint8_t status = 0x20;
    std::array<uint8_t, 6> reg{}; // screen start 1, cursor address, screen start 2 (low, high)
    uint8_t irqMask = 0;
    uint8_t maskChanged = 0;
    uint8_t row = 0; // current character row 0-36
    uint8_t frames = 0;
    uint8_t renderReq = 0; // a frame is due

    // The board's reset (also the master reset command).
    void reset();
    uint8_t read(int reg) const;
    void write(int reg, uint8_t value);
    void command(uint8_t value);
    void tickRows(int32_t cycles);
    bool interrupt() const { return irqReg != 0; }
};

struct Z20Mpu4VidDisplay {
    static constexpr int kWidth = 504;
    static constexpr int kHeight = 296;
    static constexpr int kRows = Z20Scn2674::kRows;
    static constexpr int kColumns = 63;
    static constexpr uint32_t kRamMask = 0x1FFFF; // work and character RAM: 128 KB each

    std::array<std::array<uint32_t, 16>, kRows> rowPal{}; // 0xAARRGGBB
    std::array<std::array<uint8_t, 32>, kRows> rowRaw{};  // as written, two bytes a colour
    std::array<uint8_t, kRows> rowDirty{};                // the row's palette was written this frame
    ZSTATE_RANGE(0, 31) int32_t index = 0;                // colour port index
    ZSTATE_NOT_SAVED std::array<uint32_t, 4096> lut{};    // 12-bit colour to 0xFFRRGGBB
    int32_t paletteType = 0;                              // 0 per-row palettes, else the RAMDAC
    uint32_t videoLevel = 0xFFFFFFFF;                     // RAMDAC scale per byte of A, R, G, B
    uint8_t btIndex = 0;
    ZSTATE_RANGE(0, 2) int32_t btCount = 0;
    uint8_t btMask = 0;
    std::array<uint8_t, 3> btRgb{};
    std::array<uint32_t, 256> btPal{};

    Z20Mpu4VidDisplay();
    void reset();
    // The colour port at a video processor address (0xA00001-0xA000FE), on the controller's row.
    void colourWrite(uint32_t address, uint8_t value, int row);
    uint8_t colourRead(uint32_t address, int row);
    // The picture into frame (kWidth x kHeight, 0x00RRGGBB) from the work and character RAM
    // (128 KB each; offsets wrap).
    void buildFrame(uint32_t* frame, const uint8_t* workRam, const uint8_t* charRam, Z20Scn2674& scn) const;

    static uint32_t colour12(uint32_t rgb12);
};
