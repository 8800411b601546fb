#pragma once
// The picture of a graphic LCD controller with 8 KB of display memory: a text area drawn through
// a character generator (ROM, or RAM in display memory), a graphics area, their combination and
// a cursor. The driver that owns the record emulates the controller's registers and memory and
// raises `changes`; this forms the pixels from them.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <string>

struct Z20GraphicLcd {
    static constexpr int kRam = 8192;
    static constexpr int kMaxSide = 4096;

    std::array<uint8_t, kRam> displayRam{};
    uint16_t textHome = 0;
    uint16_t areaWidth = 0; // bytes per text row and per attribute row
    uint16_t graphicHome = 0;
    uint16_t graphicWidth = 0; // bytes per graphics row
    uint8_t cgOffset = 0;      // 2 KB window of display memory for the character generator RAM
    uint8_t cursorColumn = 0;
    uint8_t cursorRow = 0;
    uint8_t mode = 0;         // bits 0-2: 0 OR, 1 XOR, 3 AND, 4 text attribute; bit 3: all CG RAM
    uint8_t displayFlags = 0; // bit 1 cursor, bit 2 text, bit 3 graphics
    uint8_t cursorLines = 0;  // cursor lines counted from the bottom of the cell
    int32_t fontWidth = 8;
    int32_t width = 0;
    int32_t height = 0;
    ZSTATE_WIRED const uint8_t* cgRom = nullptr; // 8 bytes a character, may be null
    uint32_t changes = 0;

    bool textPixel(int x, int y) const;
    bool graphicPixel(int x, int y) const;
    // One pixel of the screen as the combination of the areas shows it.
    bool pixel(int x, int y) const;
    // Why the record cannot be drawn (a font width outside 1-8, a side above 4,096 pixels), or
    // empty when it can.
    std::string unusable() const;
    // Renders width x height bytes (0 or 1), row by row. A record that cannot be drawn renders
    // nothing, logs why (the first few times in a process) and gives false.
    bool render(uint8_t* out, std::size_t size) const;

private:
    uint8_t ram(uint32_t address) const { return displayRam[address % kRam]; }
    // The driver's own pixel tests may ask anything: a point left of or above the screen, or a
    // font width that cannot be drawn, shows nothing.
    bool usablePoint(int x, int y) const { return x >= 0 && y >= 0 && fontWidth >= 1 && fontWidth <= 8; }
};
