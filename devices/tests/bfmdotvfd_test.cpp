/*
 * Feeds command and character bytes to a Z20BfmDotVfd and checks the display of 16 cells, six
 * columns each, that it builds. Drawing changes the live columns in cols; publishing applies
 * blanking and flashing to give shown, and adds a ring entry when the result differs. The tests
 * look at cols for what was drawn, shown for what is visible and the drained ring for what a
 * reader receives. The fixture resets the device and empties the ring before each test, and the
 * table-driven tests reset again for each case so that no state carries over.
 */
#include "devices/alphafont.h"
#include "devices/bfmdotvfd.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Flash times scale with this clock: 0xC2 loads 2 * 100 = 200 into flashLeft.
constexpr int32_t kDotClock = 100;

struct DotVfd : ::testing::Test {
    std::unique_ptr<Z20BfmDotVfd> owned = std::make_unique<Z20BfmDotVfd>();
    // Members are initialised in declaration order, so owned must stay above v; otherwise the
    // reference would bind through a pointer not yet constructed.
    Z20BfmDotVfd& v = *owned;

    void SetUp() override
    {
        v.reset(kDotClock);
        drain();
    }
    // The result of drainRing is dropped, so a lapped ring looks like an empty one here. To tell
    // them apart, call drainRing directly as RingReportsALap does.
    std::vector<Z20BfmDotVfd::RingEntry> drain()
    {
        std::vector<Z20BfmDotVfd::RingEntry> out;
        v.drainRing([&](const Z20BfmDotVfd::RingEntry& e) { out.push_back(e); });
        return out;
    }
    // Counts the writes that returned true, meaning the bytes that led to a publish, not the bytes
    // accepted.
    int feed(const std::vector<uint8_t>& bytes)
    {
        int published = 0;
        for (uint8_t b : bytes) {
            published += v.write(b) ? 1 : 0;
        }
        return published;
    }
    // Cell n covers columns n * 6 to n * 6 + 5, so cell must be 0 to 15: cell 15 ends at column
    // 95, the last one.
    bool cellIs(const Z20BfmDotVfd::Screen& s, int cell, const Z20BfmDotVfd::Glyph& g) const
    {
        return std::equal(g.begin(), g.end(), s.begin() + cell * 6);
    }
    bool cellBlank(const Z20BfmDotVfd::Screen& s, int cell) const { return cellIs(s, cell, {}); }
};

TEST_F(DotVfd, RawColumnsPublishOnceAtTheEnd)
{
    std::vector<uint8_t> bytes{0xA6};
    for (int i = 0; i < 96; ++i) {
        bytes.push_back(static_cast<uint8_t>(i + 1));
    }
    EXPECT_EQ(feed(bytes), 1);
    const auto frames = drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].fData, 1);
    for (int i = 0; i < 96; ++i) {
        EXPECT_EQ(frames[0].cols[static_cast<size_t>(i)], i + 1) << i;
    }
    EXPECT_EQ(feed(bytes), 0) << "an identical frame is not recorded";
    EXPECT_TRUE(drain().empty());
}

TEST_F(DotVfd, RawColumnsWithAHeader)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int firstSet, lastSet;
        int rawActiveAfter;
    };
    // After 0xAE come the first and last column, both inclusive, then one byte per column. With 94
    // and 200 the device keeps counting beyond column 95, so four bytes leave rawActive at 1; 150
    // and 151 consume two bytes, store neither and finish.
    const Case cases[] = {
        {"start and end", {0xAE, 10, 12, 7, 7, 7}, 10, 12, 0},
        {"end before start is empty", {0xAE, 12, 10}, -1, -1, 0},
        {"columns past 96 are dropped", {0xAE, 94, 200, 7, 7, 7, 7}, 94, 95, 1},
        {"start past the screen", {0xAE, 150, 151, 7, 7}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.reset(kDotClock);
        feed(c.bytes);
        for (int i = 0; i < 96; ++i) {
            const bool set = i >= c.firstSet && i <= c.lastSet;
            EXPECT_EQ(v.cols[static_cast<size_t>(i)], set ? 7 : 0) << i;
        }
        EXPECT_EQ(v.rawActive, c.rawActiveAfter);
    }
}

TEST_F(DotVfd, BrightnessByte)
{
    // The expected levels fit 31 minus four times the low three bits: 0x01 gives 27, and 0x07,
    // 0x1F and 0xFF all give 3.
    const std::pair<uint8_t, int> cases[] = {{0x00, 31}, {0x07, 3}, {0x01, 27}, {0x1F, 3}, {0xFF, 3}};
    for (const auto& [byte, level] : cases) {
        SCOPED_TRACE(byte);
        v.reset(kDotClock);
        drain();
        feed({0x84, byte});
        EXPECT_EQ(v.brightness, level);
        const auto frames = drain();
        // Level 31 is already in force after a reset, so byte 0x00 changes nothing and records no
        // entry.
        ASSERT_EQ(frames.size(), level == 31 ? 0u : 1u);
        if (!frames.empty()) {
            EXPECT_EQ(frames[0].fBright, 1);
            EXPECT_EQ(frames[0].fData, 0);
            EXPECT_EQ(frames[0].bright, level);
        }
    }
}

TEST_F(DotVfd, CharactersByMode)
{
    feed({'A', 'B'});
    EXPECT_TRUE(cellIs(v.shown, 0, v.font['A']));
    EXPECT_TRUE(cellIs(v.shown, 1, v.font['B']));
    EXPECT_EQ(v.cursor, 2);
    feed({'.'});
    EXPECT_EQ(v.cols[1 * 6 + 5], 0x40) << "the point goes into the last cell's sixth column";

    v.reset(kDotClock);
    // 0xA1 writes leftwards and 0x90 puts the cursor on cell 0, so after 'A' the cursor wraps to
    // cell 15 for 'B'.
    feed({0xA1, 0x90, 'A', 'B'});
    EXPECT_TRUE(cellIs(v.cols, 0, v.font['A']));
    EXPECT_TRUE(cellIs(v.cols, 15, v.font['B']));

    // Scrolling left within window 2-4: the fourth character scrolls the window.
    v.reset(kDotClock);
    feed({0xE2, 0xF4, 0xA2, 0x92, 'A', 'B', 'C', 'D'});
    EXPECT_TRUE(cellIs(v.cols, 2, v.font['B']));
    EXPECT_TRUE(cellIs(v.cols, 3, v.font['C']));
    EXPECT_TRUE(cellIs(v.cols, 4, v.font['D']));
    EXPECT_TRUE(cellBlank(v.cols, 5));

    v.reset(kDotClock);
    // The mirror case: writing starts at cell 4 and runs left, so 'D' pushes the window right, 'A'
    // drops out at cell 4 and 'D' lands in cell 2.
    feed({0xE2, 0xF4, 0xA3, 0x94, 'A', 'B', 'C', 'D'});
    EXPECT_TRUE(cellIs(v.cols, 4, v.font['B']));
    EXPECT_TRUE(cellIs(v.cols, 3, v.font['C']));
    EXPECT_TRUE(cellIs(v.cols, 2, v.font['D']));
    EXPECT_TRUE(cellBlank(v.cols, 1));
}

TEST_F(DotVfd, WindowCommands)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Bit n stands for cell n counted from the left, so window 0-3 is 0x000F and window 4-7 is
        // 0x00F0.
        uint16_t blank, flash;
    };
    const Case cases[] = {
        {"flash the window", {0xE0, 0xF3, 0xD1}, 0, 0x000F},
        {"flash an inverted window does nothing", {0xE5, 0xF2, 0xD1}, 0, 0},
        {"flash outside", {0xE0, 0xF3, 0xD2}, 0, 0xFFF0},
        {"flash all then stop", {0xD3, 0xD0}, 0, 0},
        {"flash the cursor cell", {0x95, 0xD8}, 0, 0x0020},
        {"flash all but the cursor cell", {0x95, 0xD9}, 0, 0xFFDF},
        {"percent flashes the cursor cell", {0x93, '%'}, 0, 0x0008},
        {"blank all", {0x80}, 0xFFFF, 0},
        {"blank outside", {0xE4, 0xF7, 0x81}, 0xFF0F, 0},
        {"blank inside", {0xE4, 0xF7, 0x82}, 0x00F0, 0},
        {"unblank", {0x80, 0x83}, 0, 0},
        {"a written cell stops flashing", {0xD3, 0x92, 'A'}, 0, 0xFFFB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.reset(kDotClock);
        feed(c.bytes);
        EXPECT_EQ(v.blankMask, c.blank);
        EXPECT_EQ(v.flashMask, c.flash);
    }
    v.reset(kDotClock);
    feed({0xE5, 0xF2});
    EXPECT_EQ(v.winMask, 0) << "a window whose start is past its end holds no cells";
    EXPECT_EQ(v.colStart, 30);
    EXPECT_EQ(v.colEnd, 12);
    // Both scrolling modes and 0xB1 must leave the columns alone when the window is empty,
    // although colStart (5 * 6) lies past colEnd (2 * 6).
    feed({0xA2, 'A', 0xA3, 'B', 0xB1});
    EXPECT_TRUE(std::all_of(v.cols.begin(), v.cols.end(), [](uint8_t c) { return c == 0; }));
}

TEST_F(DotVfd, BlankingAndFlashingApplyWhenPublishing)
{
    feed({'A', 'B', 'C', 0x82});
    EXPECT_TRUE(cellBlank(v.shown, 0));
    EXPECT_TRUE(cellIs(v.cols, 0, v.font['A'])) << "the live screen keeps the characters";
    // 0x83 lifts the blanking, 0xE1 and 0xF1 narrow the window to cell 1, 0xD1 makes that cell
    // flash and 0xC2 sets the period.
    feed({0x83, 0xE1, 0xF1, 0xD1, 0xC2});
    EXPECT_EQ(v.flashLeft, 2 * kDotClock);
    drain();
    // Each tick uses up one whole period: the first hides cell 1, the second brings it back. Both
    // publish, hence the two ring entries below.
    EXPECT_TRUE(v.flashTick(2 * kDotClock));
    EXPECT_TRUE(cellBlank(v.shown, 1));
    EXPECT_TRUE(cellIs(v.shown, 0, v.font['A']));
    EXPECT_TRUE(v.flashTick(2 * kDotClock));
    EXPECT_TRUE(cellIs(v.shown, 1, v.font['B']));
    EXPECT_EQ(drain().size(), 2u);
}

TEST_F(DotVfd, SavedScreenAndHold)
{
    v.hold = 1;
    std::vector<uint8_t> bytes(97, 0x55);
    bytes[0] = 0xA6;
    EXPECT_EQ(feed(bytes), 0);
    EXPECT_EQ(v.cols[0], 0) << "held raw writes go to the saved screen only";
    EXPECT_EQ(v.shadow[0], 0x55);
    EXPECT_EQ(v.pending, 1);
    // 0xA4 publishes the saved screen even though hold is still set, and clears pending.
    EXPECT_EQ(feed({0xA4}), 1);
    EXPECT_EQ(v.shown[95], 0x55);
    EXPECT_EQ(v.pending, 0);
    EXPECT_EQ(feed({0xA5}), 1) << "default screen loaded and published";
    EXPECT_EQ(v.shown[95], 0);
}

TEST_F(DotVfd, UserCharacters)
{
    // ':' with segments a1 and a2 (first byte) and the lower centre bar (second byte, bit 6).
    feed({':', 0x03, 0x40});
    // Each byte is a column with bit 0 as the top row. The two top segments give 0x01 in five
    // columns; the lower centre bar adds rows 3 to 6 (0x78) to the middle one, making 0x79.
    const Z20BfmDotVfd::Glyph expected{0x01, 0x01, 0x79, 0x01, 0x01, 0x00};
    EXPECT_EQ(v.font[':'], expected);
    EXPECT_TRUE(cellIs(v.cols, 0, expected));

    // 0xA8: slot, code, then a 35-bit pattern, five bits per row from the top.
    feed({0xA8, 0x01, 'Z', 0xF8, 0x00, 0x00, 0x00, 0x00});
    const Z20BfmDotVfd::Glyph topRow{0x01, 0x01, 0x01, 0x01, 0x01, 0x00};
    EXPECT_EQ(v.font['Z'], topRow);
    EXPECT_EQ(v.defSlot, 1);
    // Five bits per row put the 35th bit at bit 5 of the fifth byte, so 0x20 is the bottom row's
    // last dot: 0x40 in column 4.
    feed({0xA8, 0x02, 'Y', 0x00, 0x00, 0x00, 0x00, 0x20});
    const Z20BfmDotVfd::Glyph bottomRight{0x00, 0x00, 0x00, 0x00, 0x40, 0x00};
    EXPECT_EQ(v.font['Y'], bottomRight);

    // 0xA7: codes copied into the user slots until a zero byte.
    feed({0xA7, 'A', 'B', 0x00, 'C'});
    EXPECT_EQ(v.font[0x80], v.font['A']);
    EXPECT_EQ(v.font[0x81], v.font['B']);
    // 'C' lands in cell 1, right after ':', so defining characters does not move the cursor.
    EXPECT_TRUE(cellIs(v.cols, 1, v.font['C']));

    // 0xB8 fills outside the window.
    v.reset(kDotClock);
    feed({0xE1, 0xFE, 0xB8, 'X'});
    EXPECT_TRUE(cellIs(v.cols, 0, v.font['X']));
    EXPECT_TRUE(cellIs(v.cols, 15, v.font['X']));
    EXPECT_TRUE(cellBlank(v.cols, 1));

    feed({0xBC});
    EXPECT_EQ(v.altOrder, 1);
    // The stem of 'T' fills all seven rows and reads the same either way up; the top bar shows the
    // reversal, moving from bit 0 to bit 6.
    EXPECT_EQ(v.font['T'][2], 0x7F);
    EXPECT_EQ(v.font['T'][0], 0x40) << "rows in the alternative order";
}

TEST_F(DotVfd, RingReportsALap)
{
    // The two letters written to a cell always differ, so each pass adds at least one entry and
    // the writer must overrun the reader.
    for (int i = 0; i < Z20BfmDotVfd::kRing + 5; ++i) {
        feed({static_cast<uint8_t>(0x90 | (i & 15)), static_cast<uint8_t>('A' + (i % 2))});
        feed({static_cast<uint8_t>(0x90 | (i & 15)), static_cast<uint8_t>('A' + ((i + 1) % 2))});
    }
    EXPECT_TRUE(v.ringLapped());
    int handed = 0;
    // After a lap the reader gets false and no entries at all, and is moved up to the writer,
    // which clears the lapped state.
    EXPECT_FALSE(v.drainRing([&](const Z20BfmDotVfd::RingEntry&) { ++handed; }));
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(v.ringLapped());
    feed({0x80});
    EXPECT_EQ(drain().size(), 1u) << "the ring works again after the reader caught up";
}

TEST_F(DotVfd, DisabledAndEveryByte)
{
    v.setEnabled(false);
    EXPECT_FALSE(v.write('A'));
    EXPECT_TRUE(cellBlank(v.cols, 0));
    v.setEnabled(true);
    for (int mode = 0; mode < 4; ++mode) {
        v.reset(kDotClock);
        // 0xE9 and 0xF2 set a window that starts past its end, the hardest case for the scrolling
        // modes' cursor limits.
        feed({static_cast<uint8_t>(0xA0 | mode), 0xE9, 0xF2});
        // Codes that take parameters swallow the values after them, so ':' can use 0x3B and 0x3C
        // as segment data. The bounds must hold in those half-finished states too.
        for (int b = 0; b < 256; ++b) {
            v.write(static_cast<uint8_t>(b));
            ASSERT_LT(v.cursor, 16);
            ASSERT_GE(v.ringW, 0);
            ASSERT_LT(v.ringW, Z20BfmDotVfd::kRing);
        }
        v.flashTick(INT32_MAX);
    }
}

} // namespace
