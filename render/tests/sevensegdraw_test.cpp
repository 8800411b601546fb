// The plain and the realistic segment digit: which segments and points light for a pattern and the
// digit's rules, per-segment levels, pattern cells, set-up refusals, and when the realistic digit
// redraws.
#include "render/core/argb.h"
#include "render/sevensegdraw.h"
#include "render/sevensegreal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 60 x 90 digit without slant, segments 8 thick: box 15..45 x 3..87, so the segment middles lie
// at whole pixels well inside each segment.
tamb::LayoutSevenSeg digitEntry()
{
    tamb::LayoutSevenSeg e;
    e.width = 60, e.height = 90;
    e.thickness = 8;
    e.horizontalSpacing = 30;
    e.slope = 0;
    return e;
}

// Index k is also bit k of a pattern and column k of the segment atlas, so the order of the table
// matters. The points follow from the box: b and c sit at x 45 - 4 = 41, a at y 3 + 4 = 7, and the
// point at 45 + 6 = 51.
struct Probe {
    const char* name;
    int x, y;
};
// Segments a..g and the decimal point of digitEntry().
constexpr Probe kProbes[8] = {{"a", 30, 7},  {"b", 41, 24}, {"c", 41, 66}, {"d", 30, 83},
                              {"e", 19, 66}, {"f", 19, 24}, {"g", 30, 45}, {"dp", 51, 83}};

// Lit is a range (strong red, little green), while unlit below is one exact grey. A probe that
// lands on the black background satisfies neither, so a misplaced segment fails both checks.
bool isLit(std::uint32_t p)
{
    return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40;
}
bool isUnlit(std::uint32_t p)
{
    return p == 0xFF303030u;
}

// Checks all eight probes in both directions, so a segment that lights without its bit fails just
// like one that stays dark. Bit k of litBits belongs to kProbes[k].
void expectLit(const Img32& img, std::uint32_t litBits)
{
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(kProbes[k].name);
        const std::uint32_t p = img.pixel(kProbes[k].x, kProbes[k].y);
        if (litBits & (1u << k))
            EXPECT_TRUE(isLit(p)) << std::hex << p;
        else
            EXPECT_TRUE(isUnlit(p)) << std::hex << p;
    }
}

TEST(SevenSegDraw, PatternLightsItsSegments)
{
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(digitEntry()));
    expectLit(d.output, 0);
    // Counts the cells that hold an image. The vector has its full size from set-up on, so its
    // size alone says nothing about which patterns have been composed.
    const auto composed = [&] {
        int n = 0;
        for (const Img32& c : d.patternCells)
            n += !c.isEmpty();
        return n;
    };
    ASSERT_EQ(d.patternCells.size(), 256u);
    EXPECT_EQ(composed(), 0) << "cells are composed when first shown";
    // 0x06 is bits 1 and 2, segments b and c. Showing it composes that one cell and leaves the
    // other 255 empty.
    d.setDigits(0x06, nullptr);
    expectLit(d.output, 0x06);
    EXPECT_EQ(composed(), 1);
    d.setDigits(0xFF, nullptr);
    expectLit(d.output, 0xFF);
    // Rotation 0 fills the whole image with the back colour.
    EXPECT_EQ(d.background.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(d.background.pixel(59, 89), 0xFF000000u);
    EXPECT_EQ(d.background.pixel(59, 0), 0xFF000000u);
}

TEST(SevenSegDraw, UnequalLevelsDrawSegmentBySegment)
{
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(digitEntry()));
    // Segment b differs from the rest, so no single opacity fits the whole pattern and a shared
    // pattern cell cannot be used.
    const std::uint8_t levels[8] = {10, 20, 10, 10, 10, 10, 10, 10};
    d.setDigits(0x03, levels);
    // Rebuilds the expected pixel from the digit's own images: the atlas pixel of segment k
    // blended over the background at the given opacity. The atlas holds the segments side by side,
    // each one digit wide, so b is read at x 60 + 41 = 101.
    const auto at = [&](int k, int opacity) {
        const Probe& p = kProbes[k];
        std::uint32_t want = d.background.pixel(p.x, p.y);
        blendMasterAlpha(d.segmentAtlas.pixel(k * d.width + p.x, p.y), want, opacity);
        return want;
    };
    EXPECT_EQ(d.output.pixel(kProbes[0].x, kProbes[0].y), at(0, 10));
    EXPECT_EQ(d.output.pixel(kProbes[1].x, kProbes[1].y), at(1, 20));
    // Guards the two checks above: if both opacities gave the same colour, they would pass even
    // with the levels ignored or swapped.
    EXPECT_NE(at(0, 10), at(1, 20));
    // Equal levels take the pattern cell at that one opacity.
    const std::uint8_t same[8] = {20, 20, 20, 20, 20, 20, 20, 20};
    d.setDigits(0x03, same);
    EXPECT_EQ(d.output.pixel(kProbes[0].x, kProbes[0].y), at(0, 20));
    // The cell index is the pattern itself, 0x03, so this shows that the equal levels went through
    // the cell.
    EXPECT_FALSE(d.patternCells[3].isEmpty());
}

// Each row gives the rules, the pattern sent and the probes that must light. With the automatic
// point, 0x02 contains b and becomes 0x02 | 0x80 = 0x82, while 0x01 has neither b nor f and stays
// as it is. The zero rule replaces the pattern instead of adding to it: 0x40 gives 0x3F, not 0x7F,
// so segment g goes dark.
TEST(SevenSegDraw, DecimalPointRules)
{
    struct Case {
        const char* name;
        bool autoDp, dpOff, dpOn, zeroOn;
        int pattern;
        std::uint32_t lit;
    };
    constexpr Case kCases[] = {
        {"auto with b", true, false, false, false, 0x02, 0x82},
        {"auto without b or f", true, false, false, false, 0x01, 0x01},
        {"auto with f", true, false, false, false, 0x20, 0xA0},
        {"off beats auto", true, true, false, false, 0x02, 0x02},
        {"off clears the pattern's point", false, true, false, false, 0x81, 0x01},
        {"on beats both", true, true, true, false, 0x01, 0x81},
        {"zero on shows a..f", false, false, false, true, 0x40, 0x3F},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSeg e = digitEntry();
        e.autoPoint = c.autoDp, e.pointOff = c.dpOff, e.pointOn = c.dpOn, e.zeroOn = c.zeroOn;
        // A fresh digit for each row keeps the state and cells of the previous rule out of the
        // result.
        SevenSegDraw d;
        ASSERT_TRUE(d.setup(e));
        d.setDigits(c.pattern, nullptr);
        expectLit(d.output, c.lit);
    }
}

// A sixteen-segment digit has 20 cells for a fixed list of patterns, not one for each possible
// mask, so a cell is found by search and not by index. Here 0x0C must fill cell 2 and leave cell
// 12 empty.
TEST(SevenSegDraw, SixteenSegmentPatternTakesTheFirstMatchingCell)
{
    tamb::LayoutSevenSeg e = digitEntry();
    e.sixteenSegments = true;
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(e));
    ASSERT_EQ(d.patternCells.size(), 20u);
    d.setDigits(0x0C, nullptr);
    EXPECT_FALSE(d.patternCells[2].isEmpty());
    EXPECT_TRUE(d.patternCells[12].isEmpty());
    // An unlisted pattern is drawn segment by segment and composes no cell.
    d.setDigits(0x1234, nullptr);
    int composed = 0;
    for (const Img32& c : d.patternCells)
        composed += !c.isEmpty();
    EXPECT_EQ(composed, 2); // cell 0 at set-up, cell 2 above

    // The automatic point of a sixteen-segment digit lights with any segment, drawn as its own cell.
    e.autoPoint = true;
    SevenSegDraw dp;
    ASSERT_TRUE(dp.setup(e));
    const Probe& point = kProbes[7];
    // No segment is lit after set-up, so the automatic point must be dark too. The last check of
    // this test repeats this after a pattern has been shown, which proves that the point goes out
    // again with the segments.
    EXPECT_TRUE(isUnlit(dp.output.pixel(point.x, point.y)));
    dp.setDigits(0x0C, nullptr);
    EXPECT_TRUE(isLit(dp.output.pixel(point.x, point.y)));
    EXPECT_TRUE(dp.patternCells[12].isEmpty());
    dp.setDigits(0, nullptr);
    EXPECT_TRUE(isUnlit(dp.output.pixel(point.x, point.y)));
}

// In character mode the value selects one of 128 cells by its low seven bits: '1' | 0x80 is 0xB1,
// which is cell 0x31.
TEST(SevenSegDraw, CharacterDigits)
{
    tamb::LayoutSevenSeg e = digitEntry();
    e.digitAlpha = true;
    e.sixteenSegments = true;
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(e));
    ASSERT_EQ(d.patternCells.size(), 128u);
    d.setDigits('1' | 0x80, nullptr); // the top bit is not part of the character
    // '1' is segments 2 and 3, the right-hand side: the cell equals those two segment cells.
    Img32 want;
    // Starts from a fully transparent image because the comparison is with the cell alone, before
    // it is put over the background. Segments 2 and 3 are the atlas columns x 120..179 and
    // 180..239.
    want.setSize(d.width, d.height, 0);
    d.segmentAtlas.blit(want, 0, 0, 2 * d.width, 0, 3 * d.width, d.height, true, 255);
    d.segmentAtlas.blit(want, 0, 0, 3 * d.width, 0, 4 * d.width, d.height, true, 255);
    EXPECT_EQ(d.patternCells['1'], want);
    // The cell could be right and still never be drawn, so the output is checked as well.
    EXPECT_NE(d.output, d.background);

    // Characters on a seven-segment digit have no font: only the background shows.
    e.sixteenSegments = false;
    SevenSegDraw seven;
    ASSERT_TRUE(seven.setup(e));
    seven.setDigits('8', nullptr);
    EXPECT_EQ(seven.output, seven.background);
}

// Segments are set one at a time here, and each call must keep the bits and levels of the earlier
// ones. After segments 0 and 1 the mask is 0x01 | 0x02 = 0x03, with a at 255 and b at 40.
TEST(SevenSegDraw, ProgrammableSegmentsKeepTheirLevels)
{
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(digitEntry()));
    d.setLampDigit(0, true, 255);
    d.setLampDigit(1, true, 40);
    EXPECT_EQ(d.mask, 0x03);
    // A segment lit dim shows dim at once, not at full brightness until something else changes.
    const Probe& b = kProbes[1];
    // The same blend as for unequal levels: b's atlas column starts at x 60, and its pixel goes
    // over the background at opacity 40.
    std::uint32_t dimB = d.background.pixel(b.x, b.y);
    blendMasterAlpha(d.segmentAtlas.pixel(d.width + b.x, b.y), dimB, 40);
    EXPECT_EQ(d.output.pixel(b.x, b.y), dimB);
    EXPECT_TRUE(isLit(d.output.pixel(kProbes[0].x, kProbes[0].y)));
    EXPECT_TRUE(isUnlit(d.output.pixel(kProbes[2].x, kProbes[2].y)));
    d.setLampDigit(1, false, 0);
    expectLit(d.output, 0x01);
    // Valid segment numbers are 0 to 15. The copy shows that a number just outside either end
    // changes neither the mask nor a pixel.
    const Img32 before = d.output;
    d.setSegment(16, true, 255); // out of range
    d.setSegment(-1, true, 255);
    EXPECT_EQ(d.mask, 0x01);
    EXPECT_EQ(d.output, before);
}

// Unlike rotation 0, which fills the whole rectangle, a turned digit must let what lies behind it
// show at the corners. The centre pixel stays covered at whatever angle, so it shows that the
// background was drawn at all.
TEST(SevenSegDraw, RotatedDigitLeavesTheCornersTransparent)
{
    tamb::LayoutSevenSeg e = digitEntry();
    e.rotation = 30;
    SevenSegDraw d;
    ASSERT_TRUE(d.setup(e));
    EXPECT_EQ(d.background.pixel(0, 0) >> 24, 0u);
    EXPECT_NE(d.background.pixel(30, 45) >> 24, 0u);
}

// Each row spoils one field of an otherwise good entry. Set-up must return false and leave ready
// false, and later calls must then be ignored: the mask stays 0 although both calls ask for lit
// segments.
TEST(SevenSegDraw, BadEntriesFailSetUp)
{
    struct Case {
        const char* name;
        void (*change)(tamb::LayoutSevenSeg&);
    };
    const Case kCases[] = {
        {"not valid", [](tamb::LayoutSevenSeg& e) { e.valid = false; }},
        {"zero width", [](tamb::LayoutSevenSeg& e) { e.width = 0; }},
        {"huge size", [](tamb::LayoutSevenSeg& e) { e.width = e.height = 100000; }},
        {"huge shift", [](tamb::LayoutSevenSeg& e) { e.shift = 2000000000; }},
        {"huge thickness", [](tamb::LayoutSevenSeg& e) { e.thickness = 2000000000; }},
        {"slope 90", [](tamb::LayoutSevenSeg& e) { e.slope = 90; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSeg e = digitEntry();
        c.change(e);
        SevenSegDraw d;
        EXPECT_FALSE(d.setup(e));
        EXPECT_FALSE(d.ready);
        d.setDigits(0x06, nullptr);
        d.setSegment(1, true, 255);
        EXPECT_EQ(d.mask, 0);
    }
}

// ---- realistic digit

tamb::LayoutSevenSeg realEntry()
{
    // Smaller than digitEntry(), with the spacing and slope left at the layout's defaults.
    tamb::LayoutSevenSeg e;
    e.width = 40, e.height = 60;
    e.thickness = 5;
    return e;
}

// Sizes are rounded to the nearest pixel: at scale 0.26 a 40 x 60 digit is 10.4 x 15.6, which
// gives 10 x 16. Each coverage map has one value per scaled pixel, so its length must follow the
// rounded size and not the layout's.
TEST(SevenSegReal, ScaleAndSize)
{
    struct Case {
        const char* name;
        float scale;
        float used;
        int w, h;
    };
    constexpr Case kCases[] = {
        {"0.25 counts as 1", 0.25f, 1.0f, 40, 60},
        {"0.26 is kept", 0.26f, 0.26f, 10, 16},
        {"2", 2.0f, 2.0f, 80, 120},
        {"NaN counts as 1", NAN, 1.0f, 40, 60},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SevenSegReal r;
        ASSERT_TRUE(r.setup(realEntry(), 0, c.scale, nullptr));
        EXPECT_EQ(r.scale, c.used);
        EXPECT_EQ(r.pixelWidth, c.w);
        EXPECT_EQ(r.pixelHeight, c.h);
        EXPECT_EQ(r.image.width, c.w);
        EXPECT_EQ(r.coverage[0].size(), static_cast<std::size_t>(c.w * c.h));
    }
    // Sizes never drop below one pixel.
    tamb::LayoutSevenSeg tiny = realEntry();
    tiny.width = 1;
    SevenSegReal r;
    // 1 x 0.3 would round to 0 pixels, so this width comes from the lower limit.
    ASSERT_TRUE(r.setup(tiny, 0, 0.3f, nullptr));
    EXPECT_EQ(r.pixelWidth, 1);
}

// Draws one state on a new digit and returns the picture. EXPECT_TRUE is used because the ASSERT
// macros return without a value and do not compile in a function that returns an image.
Img32 realImage(const tamb::LayoutSevenSeg& e, int mask, const std::uint8_t* levels = nullptr)
{
    SevenSegReal r;
    EXPECT_TRUE(r.setup(e, 0, 1.0f, nullptr));
    r.setState(mask, levels);
    return r.image;
}

// Compares pictures instead of masks: the entry with the rules, given mask, must look exactly like
// the plain entry given same. For example, the automatic point turns 0x02 into the picture of
// 0x82.
TEST(SevenSegReal, EffectiveMaskRules)
{
    struct Case {
        const char* name;
        bool zeroOn, autoDp, dpOff, dpOn;
        int mask, same;
    };
    constexpr Case kCases[] = {
        {"zero on", true, false, false, false, 0x00, 0x3F},
        {"auto with b", false, true, false, false, 0x02, 0x82},
        {"auto with f", false, true, false, false, 0x20, 0xA0},
        {"auto without b or f", false, true, false, false, 0x01, 0x01},
        {"off beats auto", false, true, true, false, 0x02, 0x02},
        {"on always", false, false, false, true, 0x00, 0x80},
        {"bits above the point draw nothing", false, false, false, false, 0x1F00, 0x00},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSeg e = realEntry();
        e.zeroOn = c.zeroOn, e.autoPoint = c.autoDp, e.pointOff = c.dpOff, e.pointOn = c.dpOn;
        EXPECT_EQ(realImage(e, c.mask), realImage(realEntry(), c.same));
    }
    // Without this, a digit that drew the same picture for any mask would pass all rows above.
    EXPECT_NE(realImage(realEntry(), 0x02), realImage(realEntry(), 0x00));
}

// The second set-up argument selects the tinting: 1 gives gains of 0.05 and 0 gives 1. A channel
// scaled by 0.05 reaches at most about 13, so a red above 240 in the lit segment cannot have gone
// through the gain.
TEST(SevenSegReal, TintingOnBlackDarkensBodyButNotLitSegments)
{
    SevenSegReal r;
    ASSERT_TRUE(r.setup(realEntry(), 1, 1.0f, nullptr));
    EXPECT_EQ(r.gainR, 0.05f);
    EXPECT_EQ(r.gainG, 0.05f);
    EXPECT_EQ(r.gainB, 0.05f);
    const std::uint32_t bodyPixel = r.image.pixel(2, 30);
    EXPECT_LT((bodyPixel >> 16) & 0xFF, 10u);
    r.setState(0x40, nullptr); // segment g across the middle
    EXPECT_GT((r.image.pixel(20, 30) >> 16) & 0xFF, 240u);
    SevenSegReal plain;
    ASSERT_TRUE(plain.setup(realEntry(), 0, 1.0f, nullptr));
    EXPECT_EQ(plain.gainR, 1.0f);
}

TEST(SevenSegReal, SecondDotOnlyWhenItFits)
{
    const auto any = [](const std::vector<float>& p) {
        for (const float v : p)
            if (v > 0)
                return true;
        return false;
    };
    // The dot would start at 5 - 3.75 - 2.5 = -1.25, left of the image, so its coverage stays
    // empty. Map 7 is the real point and map 8 the second dot.
    SevenSegReal narrow; // left dot at 5 - 3.75 with radius 2.5 crosses the left edge
    ASSERT_TRUE(narrow.setup(realEntry(), 0, 1.0f, nullptr));
    EXPECT_TRUE(any(narrow.coverage[7]));
    EXPECT_FALSE(any(narrow.coverage[8]));

    tamb::LayoutSevenSeg wide = realEntry();
    // The left dot now starts at 10 - 3.75 - 2.5 = 3.75 and the right one ends at 30 + 3.75 + 2.5
    // = 36.25, both inside the 40 pixels.
    wide.horizontalSpacing = 20; // box 10..30: both dots fit
    SevenSegReal r;
    ASSERT_TRUE(r.setup(wide, 0, 1.0f, nullptr));
    ASSERT_TRUE(any(r.coverage[8]));
    // The second dot sits at x 10 - 3.75, y 57 - 2.5; it is drawn darker than an unlit segment and
    // never lights.
    const Img32 off = r.image;
    const std::uint32_t dot = off.pixel(6, 54);
    EXPECT_EQ((dot >> 16) & 0xFF, static_cast<std::uint32_t>(std::lround(r.unlitR * 0.72f * 255)));
    // Lights all eight bits, so the real point at x 33 comes on while the dot at x 6 has to stay
    // short of full red.
    r.setState(0xFF, nullptr);
    const std::uint32_t lit = r.image.pixel(6, 54);
    EXPECT_LT((lit >> 16) & 0xFF, 255u);
    EXPECT_GT((r.image.pixel(33, 54) >> 16) & 0xFF, 240u) << "the real point lights";
}

// All bits from a to g are set but their levels are 0. The result must equal the unlit picture
// exactly, so a zero level may not leave any light around a segment either.
TEST(SevenSegReal, LevelsZeroComputeNoGlow)
{
    const std::uint8_t zero[8] = {};
    EXPECT_EQ(realImage(realEntry(), 0x7F, zero), realImage(realEntry(), 0x00));
}

// renderCount starts at 1 because set-up draws the first picture. A call to setState adds one only
// if the mask or the levels differ from what is shown, so a caller can repeat the same state
// without the cost of a redraw.
TEST(SevenSegReal, RedrawsOnlyOnChange)
{
    SevenSegReal r;
    ASSERT_TRUE(r.setup(realEntry(), 0, 1.0f, nullptr));
    EXPECT_EQ(r.renderCount, 1u);
    r.setState(0x06, nullptr);
    EXPECT_EQ(r.renderCount, 2u);
    r.setState(0x06, nullptr);
    EXPECT_EQ(r.renderCount, 2u);
    const std::uint8_t levels[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    r.setState(0x06, levels);
    EXPECT_EQ(r.renderCount, 2u) << "eight 255s are the same as none";
    const std::uint8_t dim[8] = {255, 100, 255, 255, 255, 255, 255, 255};
    r.setState(0x06, dim);
    EXPECT_EQ(r.renderCount, 3u);

    const Img32 before = r.image;
    r.setDigit(12, true, 100);
    // The shift binds tighter than the or: 0x06 | 0x1000 = 0x1006. The bit is stored although it
    // has no segment to draw.
    EXPECT_EQ(r.litMask, 0x06u | 1u << 12);
    EXPECT_EQ(r.levels[12], 100);
    EXPECT_EQ(r.image, before) << "segment 12 changes the state only";
    // The same bit and level are already stored by setDigit, yet setSegment draws and the count
    // rises to 4. Number 16 below is out of range and draws nothing.
    r.setSegment(12, true, 100);
    EXPECT_EQ(r.renderCount, 4u);
    r.setSegment(16, true, 1);
    EXPECT_EQ(r.renderCount, 4u);
}

// Sixteen segments, characters and rotation are handled by the plain digit but refused here, so a
// caller has to test the result of setup. After a refusal setState must not draw, which the count
// of 0 shows.
TEST(SevenSegReal, DeclinesWhatItCannotDraw)
{
    struct Case {
        const char* name;
        void (*change)(tamb::LayoutSevenSeg&);
        float scale;
        bool box;
    };
    // The scale rows matter because converting a float beyond the range of int is undefined in
    // C++: 40 x 1e30 has to be refused before it becomes a pixel size. The 8000 x 8000 row is an
    // ordinary number but asks for 64 million pixels.
    const Case kCases[] = {
        {"sixteen segments", [](tamb::LayoutSevenSeg& e) { e.sixteenSegments = true; }, 1, false},
        {"character digit", [](tamb::LayoutSevenSeg& e) { e.digitAlpha = true; }, 1, false},
        {"rotated", [](tamb::LayoutSevenSeg& e) { e.rotation = 1; }, 1, false},
        {"not valid", [](tamb::LayoutSevenSeg& e) { e.valid = false; }, 1, false},
        {"zero height", [](tamb::LayoutSevenSeg& e) { e.height = 0; }, 1, false},
        {"huge scale", [](tamb::LayoutSevenSeg&) {}, 1e30f, false},
        {"infinite scale", [](tamb::LayoutSevenSeg&) {}, INFINITY, false},
        {"too many pixels", [](tamb::LayoutSevenSeg& e) { e.width = e.height = 8000; }, 1, false},
        {"huge thickness", [](tamb::LayoutSevenSeg& e) { e.thickness = 2000000000; }, 1, false},
        {"NaN box", [](tamb::LayoutSevenSeg&) {}, 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutSevenSeg e = realEntry();
        c.change(e);
        // One NaN edge is enough to refuse the box. It is passed only for the row that asks for
        // it; the others get a null pointer and use the layout's box.
        const float box[4] = {NAN, 0, 10, 10};
        SevenSegReal r;
        EXPECT_FALSE(r.setup(e, 0, c.scale, c.box ? box : nullptr));
        EXPECT_FALSE(r.ready);
        r.setState(0x7F, nullptr);
        EXPECT_EQ(r.renderCount, 0u);
    }
}

// The box is given as four edges, with the left one first and the bottom one last. At scale 1 they
// are kept unchanged.
TEST(SevenSegReal, GivenBoxReplacesTheLayoutBox)
{
    const float box[4] = {4, 5, 30, 50};
    SevenSegReal r;
    ASSERT_TRUE(r.setup(realEntry(), 0, 1.0f, box));
    EXPECT_EQ(r.boxLeft, 4.0f);
    EXPECT_EQ(r.boxBottom, 50.0f);
    EXPECT_TRUE(r.hasBox);
}

} // namespace
