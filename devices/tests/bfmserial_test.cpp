// The latches the 8-bit BFM boards share: the reel pair, the lamp history filter and the serial
// inputs of the displays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devices/bfmalpha.h"
#include "devices/bfmvfdshift.h"
#include "devices/lamps.h"
#include "devices/reels.h"

// The second reel is first + 1, so 8 is the highest start accepted; 9 is refused like -1, and the
// latches are then not looked at.
TEST(BfmReelPair, HighNibbleDrivesTheFirstReel)
{
    struct Case {
        const char* name;
        int first;
        int kind;
        bool moves;
    };
    constexpr Case kCases[] = {{"reels 0 and 1", 0, 0, true},
                               {"reels 8 and 9", 8, 0, true},
                               {"two-phase reels step alike", 2, 3, true},
                               {"below range", -1, 0, false},
                               {"past range", 9, 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Z20Reels reels;
        for (auto& r : reels.r)
            r.kind = c.kind;
        EXPECT_EQ(reels.writePairHighFirst(0x26, c.first), c.moves);
        if (c.first >= 0 && c.first <= 8) {
            EXPECT_EQ(reels.r[static_cast<size_t>(c.first)].lastLatch, 4);     // 2 with lines 1 and 2 swapped
            EXPECT_EQ(reels.r[static_cast<size_t>(c.first + 1)].lastLatch, 6); // 6 keeps both lines
        }
    }
}

// A lamp lights only after two on samples in its recent history; alternating samples keep it lit
// at the dim level 60, and two offs in a row put it out. The level is compared only for lit lamps.
TEST(BfmLampFilter, HistoryDecidesOffOnOrDim)
{
    struct Case {
        const char* name;
        std::vector<int> bits;
        uint8_t state;
        int32_t level;
    };
    const Case kCases[] = {{"one on: still off", {1}, 0, 0},
                           {"two on: full", {1, 1}, 1, 255},
                           {"alternating: dim", {1, 0, 1, 0}, 1, 60},
                           {"dim then steady: full", {1, 0, 1, 0, 1, 1}, 1, 255},
                           {"on then two off: off", {1, 1, 0, 0}, 0, 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Z20Lamps lamps;
        // 0x81 sets bits 0 and 7, which land on lamps 616 and 623, the two ends of the byte.
        for (int b : c.bits)
            lamps.writeFiltered(static_cast<uint8_t>(b ? 0x81 : 0), 616);
        for (int n : {616, 623}) {
            EXPECT_EQ(lamps.lamp[static_cast<size_t>(n)].state, c.state);
            if (c.state)
                EXPECT_EQ(lamps.lamp[static_cast<size_t>(n)].level, c.level);
        }
    }
    Z20Lamps lamps;
    // False here means that no lamp changed: one on sample is not enough. The second identical
    // write completes the pair and returns true.
    EXPECT_FALSE(lamps.writeFiltered(0xFF, 620)); // stops at the last lamp
    EXPECT_TRUE(lamps.writeFiltered(0xFF, 620));
    EXPECT_FALSE(lamps.filterBit(624, 1));
}

TEST(BfmSerialInputs, ShiftCollectsBytesAndSeesTheSelectFall)
{
    Z20BfmVfdShift s;
    const uint8_t byte = 0x5C;
    // Raises the clock (0x80) and select (0x20) first, so that their later drops count as falling
    // edges.
    s.clockIn(0xA0);
    for (int i = 7; i >= 0; --i) {
        // The data line is inverted: a 1 is sent as 0x00 and a 0 as 0x40. Bits go highest first,
        // each taken when the clock falls.
        const uint8_t data = ((byte >> i) & 1) ? 0x00 : 0x40;
        s.clockIn(static_cast<uint8_t>(0xA0 | data));
        s.clockIn(static_cast<uint8_t>(0x20 | data));
    }
    EXPECT_EQ(s.ready, 1);
    EXPECT_EQ(s.byte, byte);
    EXPECT_EQ(s.resetSeen, 0);
    // Dropping 0x20 also discards the collected byte, so ready and count return to 0.
    s.clockIn(0x00);
    EXPECT_EQ(s.resetSeen, 1);
    EXPECT_EQ(s.ready, 0);
    EXPECT_EQ(s.count, 0);

    // The VFD's own input: a held reset blanks once; bytes arrive as if written whole.
    Z20BfmAlpha a, whole;
    a.reset(10000);
    whole.reset(10000);
    // The comparison display gets 'Z' in one call with enabled set by hand, while the other
    // receives the same byte bit by bit.
    whole.enabled = 1;
    whole.writeData('Z');
    for (int i = 7; i >= 0; --i) {
        const int data = (('Z' >> i) & 1) ^ 1;
        a.clockIn(0, 1, data);
        a.clockIn(0, 0, data);
    }
    EXPECT_EQ(a.cells, whole.cells);
    EXPECT_TRUE(a.clockIn(1, 0, 0));
    EXPECT_EQ(a.enabled, 0);
    EXPECT_TRUE(a.clockIn(1, 1, 0));
    EXPECT_FALSE(a.clockIn(0, 1, 0)); // a rising clock shifts nothing
}
