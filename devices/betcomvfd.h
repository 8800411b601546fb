#pragma once
// The Betcom-style 16-character dot VFD of the SCORPION5 cabinets whose alpha type is 1: 5 x 7
// dot characters with a comma and full stop beside each, a cursor that moves before it writes,
// two brightness levels, and a ring of the last 1000 committed states for the display's readers.
// Held by value by its board, fed byte by byte from the board's VFD serial line.
#include "base/statemarks.h"

#include <array>
#include <cstdint>

struct Z20BetcomVfd {
    static constexpr int kCells = 16;
    static constexpr int kCellBytes = 6;
    static constexpr int kHistory = 1000;

    // Five column bytes of a 5 x 7 character (bit 7 the top row, bit 1 the bottom row), then
    // the punctuation byte: bit 1 the comma, bit 0 the full stop.
    using Cells = std::array<std::array<uint8_t, kCellBytes>, kCells>;

    struct HistoryEntry {
        int32_t brightness = 0;
        Cells cells{}; // valid when changed is set
        uint8_t forced = 0;
        uint8_t changed = 0;
    };

    uint8_t line = 0;
    ZSTATE_RANGE(0, 15) int32_t cursor = 0;
    uint8_t state8 = 0, state9 = 0;
    uint8_t dimChange = 0;
    uint8_t forceCommit = 0;
    // Bytes a user-character definition still expects; the display's command set has none, so
    // only a restored state can hold a count here.
    int32_t userPending = 0;
    Cells cells{};
    Cells shown{};
    Cells scratch{};
    std::array<std::array<uint8_t, kCellBytes>, 128> font{};
    uint8_t running = 0;
    Cells blank{};
    Cells blankCopy{};
    uint16_t cellMode = 0;
    std::array<uint8_t, 12> reserved{};
    uint16_t reservedWord = 0;
    std::array<HistoryEntry, kHistory> history{};
    ZSTATE_RANGE(0, 999) int32_t historyHead = 0;
    uint8_t brightness = 31;

    // As the board builds it: reset once, then the commit state cleared so that the board's
    // first reset records a forced entry.
    Z20BetcomVfd();
    void reset();
    // One byte of the serial line; true when it committed the display.
    bool writeByte(uint8_t b);
    bool commit();
    // The font at reset: the shared 5 x 7 glyphs turned to this display's row order.
    void buildFont();
};
