// The segment block: canvas and cell sizes, the digit and lamp maps, digit geometry (insets,
// slant, rotation), the backing runs, incremental repaint against a full redraw, and refusals.
#include "render/sevensegblockdraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Three 40 x 60 cells side by side, no slant, thick segments.
tamb::LayoutSevenSegBlock blockEntry()
{
    tamb::LayoutSevenSegBlock e;
    e.width = 120, e.height = 60;
    e.columns = 3;
    e.digitWidth = 40, e.digitHeight = 60;
    e.thickness = 5;
    e.slant = 0;
    return e;
}

TEST(SevenSegBlockDraw, CanvasAndCells)
{
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(blockEntry()));
    // hypot(60, 30) = 67.08: (67.08 + 0.5) * 2 = 135.
    EXPECT_EQ(d.canvasSize, 135);
    EXPECT_EQ(d.canvasOffsetX, 7);
    EXPECT_EQ(d.canvasOffsetY, 37);
    // The three cells add up to the component's size, so its canvas agrees; the cells still stay
    // SSWidth wide instead of each taking the whole component.
    EXPECT_EQ(d.cellWidth, 40);
    EXPECT_EQ(d.output.width, 135);
    std::int32_t cell[4];
    float box[4];
    ASSERT_TRUE(d.digitRects(1, cell, box));
    EXPECT_EQ(cell[0], 47);
    EXPECT_EQ(cell[2], 87);
    EXPECT_FALSE(d.digitRects(3, cell, box)) << "beyond the grid";
    EXPECT_FALSE(d.digitRects(-1, cell, box));

    // A single cell takes the component's size when the canvases agree, else SSWidth x SSHeight.
    struct Case {
        const char* name;
        int ssw, ssh;
        int cw, ch;
    };
    constexpr Case kCases[] = {
        {"equal to the size", 50, 80, 50, 80},
        {"turned: same canvas", 80, 50, 50, 80},
        {"other size", 30, 40, 30, 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSegBlock e;
        e.width = 50, e.height = 80, e.digitWidth = c.ssw, e.digitHeight = c.ssh;
        SevenSegBlockDraw one;
        ASSERT_TRUE(one.setup(e));
        EXPECT_EQ(one.cellWidth, c.cw);
        EXPECT_EQ(one.cellHeight, c.ch);
    }
}

TEST(SevenSegBlockDraw, DigitAndLampMaps)
{
    tamb::LayoutSevenSegBlock e = blockEntry();
    e.digitLamps.fill(-1);
    e.digitLamps[0] = -2, e.digitLamps[1] = 5, e.digitLamps[2] = -1, e.digitLamps[3] = 7;
    e.digitLamps[4] = 64;    // beyond the display: digit 3 stays unmapped
    e.digitTables[1][5] = 1; // digit 5 is lamp-driven
    e.digitEntries[5] = {0, 623, 624, -1, 1000, 7, -2, 3};
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(e));
    using P = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(d.digitMap, (std::vector<P>{{0, 5}, {2, 7}}));
    EXPECT_EQ(d.lampMap, (std::vector<P>{{40, 0}, {41, 623}, {45, 7}, {47, 3}}));
}

TEST(SevenSegBlockDraw, SegmentIndices)
{
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(blockEntry()));
    const auto before = d.patterns;
    d.setSegment(-3, true, 9);
    d.setSegment(384, true, 9);
    EXPECT_EQ(d.patterns, before);
    EXPECT_EQ(d.level, 255);
    d.setSegmentLamp(383, true, 9);
    EXPECT_EQ(d.patterns[47], 0x80);
    EXPECT_EQ(d.level, 9);
    d.setSegment(9, true, 9);
    EXPECT_EQ(d.patterns[1], 0x02);
    d.setSegment(9, false, 9);
    EXPECT_EQ(d.patterns[1], 0);
    d.setDigit(48, 0x7F, nullptr);
    d.setDigit(-1, 0x7F, nullptr);
    EXPECT_EQ(d.patterns[0], 0);
}

TEST(SevenSegBlockDraw, DigitGeometry)
{
    // SSHorzSpacing 64 on a 50-wide cell: float((36 * 50) / 100) * 0.5 = 9 on each side.
    tamb::LayoutSevenSegBlock e;
    e.width = 50, e.height = 80, e.digitWidth = 50, e.digitHeight = 80;
    e.slant = 0;
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(e));
    std::int32_t cell[4];
    float box[4];
    ASSERT_TRUE(d.digitRects(0, cell, box));
    EXPECT_EQ(box[0] - static_cast<float>(cell[0]), 9.0f);
    EXPECT_EQ(box[2] - box[0], 32.0f);
    // SSVertSpacing 78 on 80: (22 * 80) / 100 = 17 in integers, 8.5 each side.
    EXPECT_EQ(box[1] - static_cast<float>(cell[1]), 8.5f);

    // Slant 6: the top of a 40-high box moves right by tan(6 degrees) * 40 against its bottom.
    d.slant = 6;
    d.currentBox = {10, 20, 30, 60};
    const gr32::FixedPoint top = d.mapPoint(15, 20), bottom = d.mapPoint(15, 60);
    EXPECT_NEAR((top.x - bottom.x) / 65536.0, 4.204, 0.001);
    EXPECT_EQ(bottom.x, 15 * 65536);
    d.offset = 25; // tenths: 2.5 more
    EXPECT_EQ(d.mapPoint(15, 60).x, static_cast<std::int32_t>(17.5 * 65536));

    // Angle 900 turns clockwise on screen about the canvas centre, which stays.
    d.angle = 900;
    const float k = d.canvasSize * 0.5f;
    const gr32::FixedPoint c = d.rotatePoint(k, k);
    EXPECT_EQ(c.x, static_cast<std::int32_t>(std::nearbyint(k * 65536)));
    const gr32::FixedPoint right = d.rotatePoint(k + 10, k);
    EXPECT_NEAR(right.x / 65536.0, k, 1e-3);
    EXPECT_NEAR(right.y / 65536.0, k + 10, 1e-3) << "right of the centre goes below it";
    d.angle = 0;
    EXPECT_EQ(d.rotatePoint(1.5f, 2.25f), (gr32::FixedPoint{98304, 147456}));
}

TEST(SevenSegBlockDraw, SixteenSegmentDigitsHaveSixteenPolygons)
{
    tamb::LayoutSevenSegBlock e = blockEntry();
    SevenSegBlockDraw seven, sixteen;
    ASSERT_TRUE(seven.setup(e));
    e.fourteenSegments = true;
    ASSERT_TRUE(sixteen.setup(e));
    int n7 = 0, n16 = 0;
    for (int k = 0; k < 16; ++k) {
        n7 += !seven.digits[0].segments[static_cast<std::size_t>(k)].empty();
        n16 += !sixteen.digits[0].segments[static_cast<std::size_t>(k)].empty();
    }
    EXPECT_EQ(n7, 7);
    EXPECT_EQ(n16, 16);
}

TEST(SevenSegBlockDraw, DisabledDigitSplitsTheBacking)
{
    struct Case {
        const char* name;
        int columnSpacing;
        bool middle;
        std::size_t rects;
    };
    constexpr Case kCases[] = {
        {"one run", 0, true, 1},
        {"split", 0, false, 2},
        {"spaced cells each", 4, true, 3},
        {"spaced, one off", 4, false, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSegBlock e = blockEntry();
        e.columnSpacing = c.columnSpacing;
        e.digitTables[5][1] = c.middle;
        SevenSegBlockDraw d;
        ASSERT_TRUE(d.setup(e));
        EXPECT_EQ(d.buildBacking().size(), c.rects);
    }
    // The run covers the cells from the first one's left edge to the last one's right edge,
    // listed bottom-left, top-left, top-right, bottom-right.
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(blockEntry()));
    const auto run = d.buildBacking().front();
    EXPECT_EQ(run[0], (gr32::FixedPoint{7 << 16, 97 << 16}));
    EXPECT_EQ(run[2], (gr32::FixedPoint{127 << 16, 37 << 16}));
}

TEST(SevenSegBlockDraw, ShowZeroKeepsTheStoredPoint)
{
    tamb::LayoutSevenSegBlock e = blockEntry();
    e.digitTables[2][0] = 1;
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(e));
    const gr32::FixedPoint dp = d.digits[0].dpCentre;
    const int x = dp.x >> 16, y = dp.y >> 16;
    d.setDigit(0, 0x80, nullptr);
    EXPECT_EQ(d.digits[0].lastPattern, 0x3F);
    EXPECT_EQ(d.digits[0].lastDpLit, 1);
    EXPECT_EQ(d.output.pixel(x, y), 0xFFFF0000u);
    EXPECT_EQ(d.output, d.work) << "the copied rectangle holds the whole point";
    d.setDigit(0, 0x00, nullptr);
    EXPECT_EQ(d.digits[0].lastDpLit, 0);
    EXPECT_EQ(d.output.pixel(x, y), 0xFF303030u);
    EXPECT_EQ(d.output, d.work);
}

// Each repainted segment is erased to the back colour first, so as long as no two segments share
// a pixel, painting only what changed leaves the same picture as painting everything. Edge pixels
// covered by at most 3/255 are not erased but are painted, so a slanted or turned edge may differ
// by one level. (At SSSpacing 1 neighbouring segments do share edge pixels, and the order of
// painting shows there.)
TEST(SevenSegBlockDraw, IncrementalRepaintEqualsFullRedraw)
{
    struct Case {
        const char* name;
        int slant, angle, style, tolerance;
    };
    constexpr Case kCases[] = {
        {"upright", 0, 0, 0, 0},
        {"square segments", 0, 0, 2, 0},
        {"slanted and turned", 6, 150, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSegBlock e = blockEntry();
        e.spacing = 4, e.slant = c.slant, e.angle = c.angle, e.blockStyle = c.style;
        e.digitTables[3][2] = 1; // digit 2 lights its point with b or f
        SevenSegBlockDraw d;
        ASSERT_TRUE(d.setup(e));
        const int steps[][2] = {{0, 0x06}, {1, 0x7F}, {2, 0x5B}, {0, 0x3F}, {1, 0x86}, {2, 0x00}, {0, 0xFF}};
        for (const auto& s : steps) {
            SCOPED_TRACE(testing::Message() << "digit " << s[0] << " pattern " << s[1]);
            d.setDigit(s[0], s[1], nullptr);
            SevenSegBlockDraw full = d;
            full.redrawAll();
            int worst = 0;
            for (std::size_t i = 0; i < d.output.pixels.size(); ++i)
                for (int sh = 0; sh < 32; sh += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((d.output.pixels[i] >> sh) & 0xFF) -
                                                     static_cast<int>((full.output.pixels[i] >> sh) & 0xFF)));
            EXPECT_LE(worst, c.tolerance);
        }
    }
}

TEST(SevenSegBlockDraw, BadEntriesFailSetUp)
{
    struct Case {
        const char* name;
        void (*change)(tamb::LayoutSevenSegBlock&);
    };
    const Case kCases[] = {
        {"zero width", [](tamb::LayoutSevenSegBlock& e) { e.width = 0; }},
        {"huge SSWidth", [](tamb::LayoutSevenSegBlock& e) { e.digitWidth = 2000000000; }},
        {"huge rows", [](tamb::LayoutSevenSegBlock& e) { e.rows = 2000000000; }},
        {"huge columns and spacing",
         [](tamb::LayoutSevenSegBlock& e) { e.columns = 1000000, e.columnSpacing = 1000000; }},
        {"canvas above the cap", [](tamb::LayoutSevenSegBlock& e) { e.digitWidth = 4000; }},
        {"slant 90", [](tamb::LayoutSevenSegBlock& e) { e.slant = 90; }},
        {"huge offset", [](tamb::LayoutSevenSegBlock& e) { e.offset = 2000000000; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSegBlock e = blockEntry();
        c.change(e);
        SevenSegBlockDraw d;
        EXPECT_FALSE(d.setup(e));
        EXPECT_FALSE(d.ready);
        d.setDigit(0, 0x7F, nullptr);
        EXPECT_EQ(d.patterns[0], 0);
    }
}

TEST(SevenSegBlockDraw, OnlyFortyEightCellsAreLaidOut)
{
    tamb::LayoutSevenSegBlock e;
    e.width = 100, e.height = 100, e.rows = 10, e.columns = 10, e.digitWidth = 10, e.digitHeight = 10;
    SevenSegBlockDraw d;
    ASSERT_TRUE(d.setup(e));
    std::int32_t cell[4];
    float box[4];
    EXPECT_TRUE(d.digitRects(47, cell, box));
    EXPECT_EQ(cell[1], d.canvasOffsetY + 40); // row 4, column 7
    EXPECT_EQ(cell[0], d.canvasOffsetX + 70);
    EXPECT_EQ(d.buildBacking().size(), 5u) << "rows 0..3 whole, row 4 up to digit 47";
}

} // namespace
