/*
 * Checks the digit display driver Z20Led, which keeps a pattern and level per digit and also an on
 * flag and level per single segment. Separate writers feed these: whole digits, latched words,
 * wired segment columns and strobed groups. Tests call one writer, then compare the arrays, the
 * return value and the running count in changes, which moves only when something shown really
 * changes. Strobed groups differ in that their entries take effect only at the next strobe number.
 */
#include "devices/led.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// led owns the driver and d is a shorter name for it; led must be declared first, because d is
// bound from it.
struct LedTest : ::testing::Test {
    std::unique_ptr<Z20Led> led = std::make_unique<Z20Led>();
    Z20Led& d = *led;
};

TEST_F(LedTest, ConstructionAndReset)
{
    EXPECT_EQ(d.changes, 0u);
    EXPECT_EQ(d.level[10], 255);
    EXPECT_EQ(d.segLev[300], 255u);
    EXPECT_EQ(d.shown[0], 255);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.group[i].id, i);
    }
    d.writeDigit(0x3F, 2);
    d.segHold[3] = 4;
    d.pairLatch = 0x12;
    d.reset(true);
    EXPECT_EQ(d.segs[2], 0);
    // The digit write counted once and the reset adds one more.
    EXPECT_EQ(d.changes, 2u);
    EXPECT_EQ(d.segHold[3], 4u) << "kept";
    EXPECT_EQ(d.pairLatch, 0x12) << "kept";
    EXPECT_EQ(d.group[4].id, 4);
}

TEST_F(LedTest, DigitWriteCountsOnlyRealChanges)
{
    EXPECT_TRUE(d.writeDigit(0x86, 5));
    EXPECT_FALSE(d.writeDigit(0x86, 5));
    EXPECT_EQ(d.changes, 1u);
    // Segment bits are numbered digit * 8 + bit. 0x86 has bits 1, 2 and 7 set, so flags 41 and 47
    // are on and flag 40 is off.
    EXPECT_EQ(d.segOn[5 * 8 + 1], 1);
    EXPECT_EQ(d.segOn[5 * 8 + 7], 1);
    EXPECT_EQ(d.segOn[5 * 8 + 0], 0);
    EXPECT_TRUE(d.writeDigitShown(0x07, 6));
    EXPECT_EQ(d.segs[6], 0x07);
    EXPECT_EQ(d.changes, 2u);
}

TEST_F(LedTest, IndicesOutsideTheirRangesAreIgnored)
{
    EXPECT_FALSE(d.writeDigit(0x3F, 64));
    EXPECT_FALSE(d.writeDigit(0x3F, -1));
    EXPECT_FALSE(d.writeDigitShown(0x3F, 64));
    EXPECT_FALSE(d.writeDigitShown(0x3F, -8));
    // The second argument selects the upper 16 columns, so 16 becomes column 32 and -17 becomes
    // -1, one step outside either end.
    EXPECT_FALSE(d.writeColumnSegments(16, 1, 0xFF));
    EXPECT_FALSE(d.writeColumnSegments(-17, 1, 0xFF));
    EXPECT_FALSE(d.writeDimMask(32, 0xFF));
    EXPECT_FALSE(d.writeDimMask(-1, 0xFF));
    EXPECT_FALSE(d.writeBrightness(16, 3));
    EXPECT_FALSE(d.writeBrightness(-1, 3));
    EXPECT_FALSE(d.writeSegments(60, 1, 0xFF, 2)) << "slot 76 and column 76 do not exist";
    EXPECT_FALSE(d.writeSegments(-5, 0, 0xFF, 0));
    // Latches a low byte so that the following odd offsets have something to complete. Offset 1 in
    // bank 2 would be word 2 * 8 + 0 = 16, one past the last.
    d.writeWordLatched(0x43, 0, 0);
    EXPECT_FALSE(d.writeWordLatched(0x80, 1, 2)) << "word 16";
    EXPECT_FALSE(d.writeWordLatched(0x80, -1, 0));
    EXPECT_FALSE(d.writeWordLatched(0x80, 1, -1));
    // The digit is bank * 8 - strobe + 7, so strobe 9 in bank 0 gives -2, and strobe 0 in bank 8
    // gives 71.
    EXPECT_FALSE(d.writeDigitLevel(0x3F, 9, 0, 255)) << "digit -2";
    EXPECT_FALSE(d.writeDigitLevel(0x3F, 0, 8, 255)) << "digit 71";
    EXPECT_FALSE(d.strobeGroup(5, 0, 1, 0, true));
    EXPECT_FALSE(d.strobeGroup(-1, 0, 1, 0, true));
    EXPECT_EQ(d.changes, 0u);
}

TEST_F(LedTest, BcdCodes)
{
    // The lowest bit of the code is the point and the upper four bits are the digit: 2 gives 0x06,
    // and 3 gives 0x86. Code 20 is blank and 21 is the point alone. The ten entries not listed are
    // zero, so codes 22 to 31 must be blank without a point.
    const uint8_t expected[32] = {0x3F, 0xBF, 0x06, 0x86, 0x5B, 0xDB, 0x4F, 0xCF, 0x66, 0xE6, 0x6D,
                                  0xED, 0x7D, 0xFD, 0x07, 0x87, 0x7F, 0xFF, 0x6F, 0xEF, 0x00, 0x80};
    for (unsigned v = 0; v < 32; ++v) {
        EXPECT_EQ(Z20Led::bcdCode(v), expected[v]) << v;
    }
}

TEST_F(LedTest, WordLatchedShowsThreeBcdDigits)
{
    EXPECT_FALSE(d.writeWordLatched(0x43, 4, 1)) << "low byte only latched";
    EXPECT_TRUE(d.writeWordLatched(0x80, 5, 1)); // word 0x8043 at index 8 + 2
    const int e = 10;
    EXPECT_EQ(d.pairWord[e], 0x8043);
    // The word holds three 5-bit codes, lowest first. 0x8043 splits into 3, 2 and 0, which show as
    // 1 with a point, 1 and 0.
    EXPECT_EQ(d.segs[3 * e], 0x86);
    EXPECT_EQ(d.segs[3 * e + 1], 0x06);
    EXPECT_EQ(d.segs[3 * e + 2], 0x3F);
    EXPECT_EQ(d.segOn[e * 16 + 0], 1);
    EXPECT_EQ(d.segOn[e * 16 + 6], 1);
    EXPECT_EQ(d.segOn[e * 16 + 15], 1);
    EXPECT_EQ(d.segOn[e * 16 + 2], 0);
    // Three digits changed and four word bits came on: 0, 1, 6 and 15.
    EXPECT_EQ(d.changes, 3u + 4u);
    EXPECT_FALSE(d.writeWordLatched(0x80, 5, 1)) << "same word";
    EXPECT_TRUE(d.writeWordLatched(0x00, 5, 1));
    // The word is now 0x0043. Its codes are the same, but bit 15 is clear and that blanks all
    // three digits, while the segment flags still follow the raw bits.
    EXPECT_EQ(d.segs[3 * e], 0);
    EXPECT_EQ(d.segs[3 * e + 1], 0);
    EXPECT_EQ(d.segs[3 * e + 2], 0);
    EXPECT_EQ(d.segOn[e * 16 + 15], 0);
    EXPECT_EQ(d.segOn[e * 16 + 0], 1) << "low byte still latched";
}

// Wiring decides both the slot and the bit order. Wirings 0 and 1 rotate the data right by one, so
// 0x06 becomes 0x03, but place row 1 at different slots: 2 + 16 = 18 and 3 + 40 = 43. Wiring 2
// keeps the bits, and wiring 3 has an order of its own. Wiring 7 writes no digit, yet the call
// returns true because the column flags change.
TEST_F(LedTest, SegmentWiringTypes)
{
    struct Case {
        int wiring;
        int digit;
        int row;
        uint8_t data;
        int slot;
        uint8_t pattern;
    };
    const Case cases[] = {
        {0, 2, 1, 0x01, 18, 0x80}, {0, 2, 0, 0x06, 2, 0x03}, {1, 3, 1, 0x81, 43, 0xC0},
        {2, 4, 2, 0x5B, 36, 0x5B}, {3, 1, 0, 0x01, 1, 0x80}, {3, 1, 0, 0x10, 1, 0x01},
        {3, 1, 0, 0x80, 1, 0x40},  {3, 1, 0, 0x0E, 1, 0x38}, {7, 1, 0, 0xFF, -1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wiring " << c.wiring << " data " << int(c.data));
        auto fresh = std::make_unique<Z20Led>();
        EXPECT_TRUE(fresh->writeSegments(c.digit, c.row, c.data, c.wiring));
        if (c.slot >= 0) {
            EXPECT_EQ(fresh->segs[c.slot], c.pattern);
        }
        int column = c.digit + (c.row ? 16 : 0);
        EXPECT_EQ(fresh->onBits(column), c.data) << "the column writer sees the raw data";
    }
}

TEST_F(LedTest, ColumnSegmentsDimMaskAndBrightness)
{
    d.writeBrightness(1, 90); // columns 2 and 3
    d.writeDimMask(3, 0x01);
    EXPECT_TRUE(d.writeColumnSegments(3, 0, 0x03));
    EXPECT_EQ(d.segLev[3 * 8 + 0], 90u) << "masked segment takes the pair's brightness";
    EXPECT_EQ(d.segLev[3 * 8 + 1], 255u);
    EXPECT_EQ(d.segOn[3 * 8 + 1], 1);
    uint32_t before = d.changes;
    EXPECT_TRUE(d.writeBrightness(1, 30));
    EXPECT_EQ(d.segLev[3 * 8 + 0], 30u);
    EXPECT_EQ(d.segLev[3 * 8 + 1], 255u);
    // Two segments are lit in column 3, but only the masked one follows the pair's brightness, so
    // one change is counted.
    EXPECT_EQ(d.changes, before + 1);
    EXPECT_FALSE(d.writeBrightness(1, 30));
    EXPECT_FALSE(d.writeDimMask(3, 0x00)) << "the mask writer never reports";
    EXPECT_EQ(d.segLev[3 * 8 + 0], 255u) << "clearing the mask bit restores full level";
    EXPECT_EQ(d.segHold[3 * 8 + 0], 4u);
    EXPECT_TRUE(d.writeColumnSegments(3, 0, 0x02));
    EXPECT_EQ(d.segOn[3 * 8 + 0], 0);
    // Turning the segment off also clears its hold.
    EXPECT_EQ(d.segHold[3 * 8 + 0], 0u);
    EXPECT_FALSE(d.writeColumnSegments(3, 0, 0x02));
}

// The level is not proportional to lit time. The strobe runs from 100 to 1100, so going dark at
// 200 means a tenth of it and already gives 128; 450 of 1000 gives 215 and 900 gives 250. The
// digit keeps its pattern 0x06 even at level 0.
TEST_F(LedTest, StrobeGroupLevelsDigitsByTheirLitTime)
{
    struct Case {
        uint32_t offAt; // 0: still lit at the end
        uint8_t level;
    };
    const Case cases[] = {{100, 0}, {200, 128}, {550, 215}, {1000, 250}, {0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offAt);
        auto fresh = std::make_unique<Z20Led>();
        Z20Led& x = *fresh;
        x.strobeGroup(1, 0, 0, 0, true); // leaves strobe 0 (nothing collected)
        x.strobeGroup(1, 3, 0x06, 100, true);
        if (c.offAt) {
            x.strobeGroup(1, 3, 0, c.offAt, true);
        }
        x.strobeGroup(1, 3, c.offAt ? 0 : 0x06, 1100, true);
        EXPECT_TRUE(x.strobeGroup(1, 4, 0, 1200, true));
        // Strobes count digits downwards within a group of eight: group 1, strobe 3 is digit 12.
        const int digit = 1 * 8 - 3 + 7;
        EXPECT_EQ(x.segs[digit], 0x06);
        EXPECT_EQ(x.level[digit], c.level);
        EXPECT_EQ(x.segOn[digit * 8 + 1], 1);
    }
    // Enable low blanks the entry; a blank digit shows full level.
    Z20Led& x = d;
    // Group 0, strobe 2 is digit 5. The data is 0x3F throughout, so only the enable argument can
    // leave the digit blank.
    x.strobeGroup(0, 2, 0x3F, 0, false);
    x.strobeGroup(0, 2, 0x3F, 500, false);
    x.strobeGroup(0, 5, 0, 1000, true);
    EXPECT_EQ(x.segs[5], 0);
    EXPECT_EQ(x.level[5], 255);
}

} // namespace
