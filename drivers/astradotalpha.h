#pragma once
// The ASTRASYSA1's 16-character dot-matrix display: 16 cells of 6 columns of 8 dots, fed byte by
// byte from the board's display lines. Command bytes place glyphs of the built-in font or of eight
// user-defined ones, scroll, write raw columns and set the brightness; every change of what is
// shown is kept in a ring of 1,000 records for the renderer. Held by value by its driver.
#include "base/statemarks.h"

#include <array>
#include <cstdint>

// The byte with its bit order reversed.
constexpr uint8_t reverseBits8(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

struct Z20AstraDotAlpha {
    static constexpr int kCells = 16;
    static constexpr int kColumns = 96;
    static constexpr int kGlyphs = 144;
    static constexpr int kRing = 1000;

    struct Record {
        int32_t bright = 0;
        std::array<uint8_t, kColumns> cols{};
        uint8_t fBright = 0;
        uint8_t fData = 0;
    };

    uint8_t lastClk = 1;
    ZSTATE_RANGE(0, 15) int32_t cursor = 0;
    uint8_t reg8 = 0;
    uint8_t bits = 0;
    // Six column bytes per glyph, the top dot in bit 7.
    std::array<uint8_t, kGlyphs * 6> font{};
    uint8_t enabled = 0;
    uint8_t digits = 16;
    ZSTATE_RANGE(0, 143) uint8_t udcChar = 0;
    uint8_t pending = 0;
    int32_t index = 0;
    int32_t count = 0;
    std::array<uint8_t, kColumns> cols{};
    std::array<uint8_t, kColumns> shown{};
    uint8_t lastBright = 0;
    int32_t charMode = 0;
    uint32_t changes = 0;
    std::array<int32_t, kCells> cellCode{};
    std::array<Record, kRing> ring{};
    ZSTATE_RANGE(0, 999) int32_t ringW = 0;
    ZSTATE_RANGE(0, 999) int32_t ringR = 0;

    Z20AstraDotAlpha() { reset(); }

    // Blank and idle with the built-in font; what was shown, the character mode and the ring stay.
    void reset();
    // One byte from the display lines; true when the shown picture changed.
    bool command(uint8_t byte);
    // One bit shifted in (most significant first); the eighth goes to command.
    bool shiftBit(int data);
    // The built-in glyph of a code (stored form: the top dot in bit 0).
    static const std::array<uint8_t, 6>& builtInGlyph(int code);

private:
    bool operand(uint8_t byte);
    bool report(bool brightChanged);
};
