#pragma once
// The PLUTO6's 96-column dot-matrix display: 16 character cells of 6 columns fed through a
// clocked serial line (enable, clock, data), with user glyphs, column commands, a queue of
// characters scrolling in and a ring of recorded states the host replays between frames. Held by
// value by the board.
#include "base/statemarks.h"

#include <array>
#include <cstdint>

struct Samsung96L08 {
    static constexpr int kColumns = 96;
    static constexpr int kRing = 1000;
    static constexpr int kScrollQueue = 16;
    // One column of a scrolling character every 13.67 ms.
    static constexpr double kScrollPeriod = 0.013666666666666667;
    static constexpr double kClockHz = 40000000.0;

    struct Scroll {
        bool left = false;
        std::array<uint8_t, 6> glyph{};
    };
    struct Rec {
        int32_t bright = 0;
        std::array<uint8_t, kColumns> cols{};
        bool fBright = false;
        bool fData = false;
    };

    // In a column byte bit 7 is the top row; bits 0 and 1 of a cell's sixth column also carry
    // its full stop and comma.
    std::array<uint8_t, kColumns> cols{};
    std::array<uint8_t, kColumns> udf{};
    uint8_t luminance = 0;
    uint32_t changes = 0;
    bool enabled = false;
    bool lastClk = false;
    int32_t shift = 0;
    int32_t bits = 0;
    ZSTATE_RANGE(0, 95) int32_t col = 0;
    ZSTATE_RANGE(-1, 95) int32_t lastCharCol = -1;
    uint8_t pending = 0;
    int32_t count = 0; // data bytes still expected; -1: the next byte gives the count
    ZSTATE_RANGE(0, 15) uint8_t udfSlot = 0;
    std::array<Scroll, kScrollQueue> scrollBuf{};
    ZSTATE_RANGE(0, 16) int32_t scrollN = 0;
    ZSTATE_RANGE(-1, 5) int32_t scrollStep = -1;
    double scrollTimer = 0;
    std::array<Rec, kRing> ring{};
    ZSTATE_RANGE(0, 999) int32_t ringW = 0;
    ZSTATE_RANGE(0, 999) int32_t ringR = 0;

    Samsung96L08() { reset(); }

    void reset();
    // One sample of the three lines (true = asserted).
    void clockIn(bool enable, bool clock, bool data);
    void handleByte(uint8_t v);
    // The scroll queue's time, in board cycles.
    void scrollTick(uint32_t cycles);
    // The oldest recorded state the host has not read; false when there is none.
    bool pop(Rec& out);
    // The six columns a byte draws.
    std::array<uint8_t, 6> glyph(uint8_t c) const;

private:
    void record(bool fBright, bool fData);
    void dataStep(uint8_t v);
    void shiftLeft(uint8_t in);
    void shiftRight(uint8_t in);
};
