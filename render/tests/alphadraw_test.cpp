// Alphanumeric display state, slot geometry and the flat renderer of both styles.
#include "render/alphadraw.h"

#include "render/core/alphasegments.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Builds a segment word from bit numbers: {0, 2, 4} gives 1 + 4 + 16 = 21. This keeps the expected
// values below readable as lists of segments.
std::int32_t bits(std::initializer_list<int> list)
{
    std::int32_t w = 0;
    for (int b : list)
        w |= 1 << b;
    return w;
}

// The width is pitch times count, so the cells tile the display exactly: 320 x 24 with the
// defaults. Tests that change the pitch or count afterwards keep the old width, and the cell
// rectangle cases rely on that.
AlphaSlot slot25(int pitch = 20, int height = 24, int count = 16)
{
    AlphaSlot s;
    s.entry.style = 25;
    s.entry.width = pitch * count;
    s.entry.height = height;
    s.entry.pitch = pitch;
    s.entry.count = count;
    return s;
}

// A glyph picture of 64 cells `glyph` wide: cell g lights the column pair at x = g % (glyph - 1)
// white, so every glyph differs; the rest is black.
Img32 glyphPicture(int glyph, int height)
{
    // With 17-pixel cells the lit column within the cell is g % 16: column 0 for glyph 0, 1 for
    // glyph 1, 15 for glyph 31 and 11 for glyph 43. The glyph tests below look for their pixels at
    // these offsets.
    Img32 p;
    p.setSize(64 * glyph, height, 0xFF000000u);
    for (int g = 0; g < 64; ++g) {
        const int x = g * glyph + g % (glyph - 1);
        for (int y = 0; y < height; ++y)
            p.pixel(x, y) = 0xFFFFFFFFu;
    }
    return p;
}

// The display is as wide as `count` glyphs, 17 * 16 = 272 by default, so a cell has the width of
// its glyph and columns can be checked without scaling. The picture is passed as 24-bit BMP bytes,
// as a layout entry would carry it, and so has no alpha of its own.
AlphaSlot slot7(int glyph = 17, int height = 20, int count = 16)
{
    AlphaSlot s;
    s.entry.style = 7;
    s.entry.width = glyph * count;
    s.entry.height = height;
    s.entry.count = count;
    s.entry.fontPicture = bmpBytes(glyphPicture(glyph, height), 24);
    return s;
}

// Positions not listed hold 32, the blank character, so a test only names the characters it cares
// about. The list may have at most 16 values, as the array is filled without a check. The default
// brightness of -1 leaves the display's brightness as it is.
AlphaFrame frameOf(const AlphaSlot& s, std::initializer_list<std::int32_t> first, int brightness = -1)
{
    std::int32_t values[16];
    std::fill(std::begin(values), std::end(values), 32);
    int i = 0;
    for (std::int32_t v : first)
        values[i++] = v;
    return makeAlphaFrame(s, values, brightness);
}

// Pixels of rect r of an image.
std::vector<std::uint32_t> cut(const Img32& img, const gr32::Rect& r)
{
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(img.pixel(x, y));
    return out;
}

// Checks how a raw value becomes a segment word. The low byte picks the character and the next
// byte may add punctuation: 0x2C, the ASCII comma, adds bits 14 and 19, 0x2E, the dot, adds bit 14
// alone, and 0x41 adds nothing. Bit 16 marks a device word whose bits are mapped to segments, so
// 0x10004 lights segment 0. Bit 17 or 18 blanks the position whatever the low bits hold.
TEST(AlphaFrameTest, SegmentWords)
{
    struct Case {
        const char* name;
        int font;
        bool split;
        std::int32_t raw;
        std::int32_t word;
    } const cases[] = {
        {"font 0 A", 0, true, 1, bits({0, 1, 2, 4, 5, 6, 7})},
        {"font 0 zero", 0, true, 48, bits({0, 1, 2, 3, 4, 5, 10, 13})},
        {"font 1 [ split", 1, true, 27, bits({4, 5, 15, 18})},
        {"font 1 [ whole bars", 1, false, 27, bits({0, 3, 4, 5})},
        {"A with comma", 0, true, 0x2C01, bits({0, 1, 2, 4, 5, 6, 7, 14, 19})},
        {"A with dot", 0, true, 0x2E01, bits({0, 1, 2, 4, 5, 6, 7, 14})},
        {"other second character ignored", 0, true, 0x4101, bits({0, 1, 2, 4, 5, 6, 7})},
        {"device word", 1, true, 0x10004, bits({0})},
        {"zero is blank", 1, true, 0, 0},
        {"blank bit 17", 1, true, 0x20041, 0},
        {"blank bit 18", 1, true, 0x40041, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlphaSlot s = slot25();
        s.entry.font = c.font;
        s.entry.sixteenSegment = c.split;
        // The raw value must come through unchanged beside the word made from it, and the
        // brightness index is passed on as given.
        const AlphaFrame f = frameOf(s, {c.raw}, 7);
        EXPECT_EQ(f.chars[0].raw, c.raw);
        EXPECT_EQ(f.chars[0].segments, c.word);
        EXPECT_EQ(f.brightness, 7);
        EXPECT_EQ(f.count, 16);
    }
}

// Style 25 takes its font from the entry, and a number out of range falls back to font 1. Style 7
// ignores the split flag: with it off, "[" still gives the half bars 15 and 18, not the whole bars
// 0 and 3.
TEST(AlphaFrameTest, FontChoiceByStyle)
{
    AlphaSlot s = slot25();
    s.entry.font = 3; // out of range: font 1
    EXPECT_EQ(frameOf(s, {27}).chars[0].segments, bits({4, 5, 15, 18}));
    AlphaSlot g = slot7();
    g.entry.sixteenSegment = false; // only style 25 reads it
    EXPECT_EQ(frameOf(g, {27}).chars[0].segments, bits({4, 5, 15, 18}));
    EXPECT_EQ(buildAlphaState(g, std::array<std::int32_t, 16>{}.data(), 3).brightness, 3);
    // Without values the frame is still complete: every position holds the blank character 32,
    // which lights nothing.
    const AlphaFrame none = makeAlphaFrame(s, nullptr, 2);
    EXPECT_EQ(none.chars[15].raw, 32);
    EXPECT_EQ(none.chars[15].segments, 0);
}

// Expected rectangles are x, y, width and height. In style 25 the offset of 3 is added, so
// position 0 of 16 starts at 15 * 20 + 3 = 303; in style 7 the same offset has no effect and the
// cell starts at 300. For the uneven case, 320 pixels in 3 cells put the edges at 106 and 213,
// which makes the middle cell 107 wide.
TEST(AlphaSlotTest, CellRects)
{
    struct Case {
        const char* name;
        int style;
        bool reversed;
        int count, n;
        AlphaCellRect rect;
    } const cases[] = {
        {"segments, position 0 rightmost", 25, false, 16, 0, {15 * 20 + 3, 0, 20, 24}},
        {"segments reversed", 25, true, 16, 2, {2 * 20 + 3, 0, 20, 24}},
        {"segments, count 0 counts as 16", 25, false, 0, 15, {3, 0, 20, 24}},
        {"glyphs, even split", 7, false, 16, 0, {300, 0, 20, 24}},
        {"glyphs reversed uneven", 7, true, 3, 1, {106, 0, 107, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlphaSlot s = slot25();
        s.entry.style = c.style;
        s.entry.reversed = c.reversed;
        s.entry.count = c.count;
        s.entry.offset = 3;
        EXPECT_EQ(s.cellRect(c.n), c.rect);
    }
    // Position 0 lies 15 pitches from the left, far beyond 32 bits with this pitch, so the result
    // must stop at the largest value and not wrap round to a negative one.
    AlphaSlot huge = slot25();
    huge.entry.pitch = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(huge.cellRect(0).x, std::numeric_limits<std::int32_t>::max()) << "saturates";
}

// Set-up alone must leave a drawn display: the output equals the base before any update. The atlas
// holds one 20-pixel cell for each of the 64 characters, 1280 in all.
TEST(AlphaDrawSegments, SetupDrawsBlankCells)
{
    AlphaSlot s = slot25();
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    EXPECT_EQ(d.output.width, 320);
    EXPECT_EQ(d.output.height, 24);
    EXPECT_EQ(d.atlas.width, 64 * 20);
    EXPECT_EQ(d.cellRects[0], (gr32::Rect{300, 0, 320, 24})) << "not reversed: position 0 rightmost";
    EXPECT_EQ(d.cellRects[15], (gr32::Rect{0, 0, 20, 24}));
    EXPECT_EQ(d.output, d.base) << "blank cells light nothing";
    EXPECT_TRUE(std::make_shared<AlphaDraw>(s)->ready) << "made and set up in one step";
    // The unlit segments show in the dim colour on the background.
    bool dim = false;
    // One matching pixel is enough, since smoothed edges mix the dim colour with the background.
    for (std::uint32_t p : d.base.pixels)
        dim = dim || p == s.entry.dimColour;
    EXPECT_TRUE(dim);
}

TEST(AlphaDrawSegments, CharactersLightTheirAtlasCell)
{
    AlphaSlot s = slot25();
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    // Four kinds of value in one frame: a plain A, an A with a comma, a device word and a blanked
    // value. Comparing the lit layer with the atlas pixel by pixel shows whether a cell is a plain
    // copy or was put together from segments.
    d.update(frameOf(s, {1, 0x2C01, 0x10004, 0x20041}));
    EXPECT_EQ(cut(d.litLayer, d.cellRects[0]), cut(d.atlas, d.glyphRects[1]));
    EXPECT_NE(cut(d.litLayer, d.cellRects[1]), cut(d.atlas, d.glyphRects[1])) << "the comma is added";
    // The segment strip holds one segment per cell, so its first cell is segment 0 alone.
    EXPECT_EQ(cut(d.litLayer, d.cellRects[2]), cut(d.segmentStrip, {0, 0, 20, 24})) << "top bar only";
    EXPECT_EQ(cut(d.litLayer, d.cellRects[3]), cut(d.atlas, d.glyphRects[32])) << "blank";
    EXPECT_NE(d.output, d.base);
    // Lit pixels of the A reach the on colour somewhere.
    bool on = false;
    for (std::uint32_t p : cut(d.output, d.cellRects[0]))
        on = on || p == s.entry.onColour;
    EXPECT_TRUE(on);
}

TEST(AlphaDrawSegments, SplitBarsChooseHalvesOrWholeBars)
{
    for (bool split : {true, false}) {
        SCOPED_TRACE(split);
        AlphaSlot s = slot25();
        s.entry.sixteenSegment = split;
        AlphaDraw d;
        ASSERT_TRUE(d.setup(s));
        // "[" in font 1: with split bars its atlas cell holds the halves, not the whole bars.
        Img32 halves, whole;
        halves.setSize(20, 24, 0);
        whole.setSize(20, 24, 0);
        const Img32& strip = d.segmentStrip;
        // Segment 0 is the whole top bar, the yardstick for the count below.
        copyCell(strip, {0, 0, 20, 24}, whole, 0, 0, 2, 255);
        const auto cell = cut(d.atlas, d.glyphRects[27]);
        const auto top = cut(whole, {0, 0, 20, 24});
        int shared = 0;
        // Counts the pixels that are not fully transparent in both the top bar and the "[" cell.
        // With whole bars every top bar pixel is shared; with split bars some must be missing.
        for (std::size_t i = 0; i < cell.size(); ++i)
            shared += (top[i] >> 24) != 0 && (cell[i] >> 24) != 0;
        // Whole bars cover the top bar's pixels; the halves stop short of the centre notch area.
        if (split)
            EXPECT_LT(shared, std::count_if(top.begin(), top.end(), [](auto p) { return (p >> 24) != 0; }));
        else
            EXPECT_EQ(shared, std::count_if(top.begin(), top.end(), [](auto p) { return (p >> 24) != 0; }));
    }
}

// The order of the updates is part of the test. Index 0 on the very first frame leaves the
// brightness at 255, but after index 5 has been in force the same index gives 0. Index 5 gives
// 125, while 40 and -1 change nothing, so the picture has to stay equal to the dimmed copy.
TEST(AlphaDrawSegments, BrightnessAndRepeats)
{
    AlphaSlot s = slot25();
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    d.update(frameOf(s, {1}, 0));
    EXPECT_EQ(d.brightness, 255) << "a first frame with index 0 keeps full brightness";
    d.update(frameOf(s, {1}, 5));
    EXPECT_EQ(d.brightness, 125);
    // A copy is needed, because the following updates write to `output` again.
    const Img32 dimmed = d.output;
    d.update(frameOf(s, {1}, 40));
    EXPECT_EQ(d.brightness, 125) << "index 40 is ignored";
    d.update(frameOf(s, {1}, -1));
    EXPECT_EQ(d.brightnessIndex, 5);
    EXPECT_EQ(d.output, dimmed);
    d.update(frameOf(s, {1}, 0));
    EXPECT_EQ(d.brightness, 0);
    EXPECT_EQ(d.output, d.base) << "brightness 0 hides the lit layer";
}

// Only the placing changes: position 0 takes the left end and its picture is still the plain atlas
// cell.
TEST(AlphaDrawSegments, ReversedPutsPositionZeroLeftmost)
{
    AlphaSlot s = slot25();
    s.entry.reversed = true;
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    d.update(frameOf(s, {1}));
    EXPECT_EQ(d.cellRects[0], (gr32::Rect{0, 0, 20, 24}));
    EXPECT_EQ(cut(d.litLayer, {0, 0, 20, 24}), cut(d.atlas, d.glyphRects[1]));
}

TEST(AlphaDrawSegments, ThinSegmentsUseSinglePixelDots)
{
    AlphaSlot s = slot25();
    s.entry.thickness = 1.0f;
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    // Box right edge 17.5, bottom 23 - 2 = 21: the dot pixel is (18, 20), the comma pixel (17, 21).
    const gr32::Rect dot{14 * 20, 0, 15 * 20, 24};
    // Cell 14 of the strip is the dot segment. The cut is 20 pixels wide, so pixel (18, 20) is
    // element 20 * 20 + 18 = 418, and it must be the only one set.
    const auto cell = cut(d.segmentStrip, dot);
    EXPECT_EQ(cell[20 * 20 + 18], s.entry.onColour);
    EXPECT_EQ(std::count_if(cell.begin(), cell.end(), [](auto p) { return (p >> 24) != 0; }), 1);
    // The comma is checked in the unlit cell, where all segments show together in the dim colour.
    EXPECT_EQ(d.unlitCell.pixel(17, 21), s.entry.dimColour);
}

TEST(AlphaDrawGlyphs, GlyphPictureCellsAndBlankGlyph)
{
    AlphaSlot s = slot7(17);
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    EXPECT_EQ(d.glyphWidth, 17) << "1088 / 64";
    EXPECT_EQ(d.litLayer.width, 17 * 16);
    // The dim base shows the blank glyph's lit pixels in every cell, glyph colour at 70 on black.
    EXPECT_EQ(d.unlitCell.pixel(14 * 17 + 31 % 16, 5), 0xFF004600u);
    // Column 3 is not the lit column of blank glyph 31, which is 15, so it must stay black in the
    // base and in the output.
    EXPECT_EQ(d.unlitCell.pixel(14 * 17 + 3, 5), 0xFF000000u);
    EXPECT_EQ(d.output.pixel(14 * 17 + 3, 5), 0xFF000000u);
    EXPECT_EQ(d.atlas.pixel(3, 5) >> 24, 0u) << "dark picture pixels are keyed out";
    // "A" (code 1) is glyph 0: its lit column is x 0 of the cell; position 0 is the rightmost.
    d.update(frameOf(s, {1}));
    // The glyph number is the character code less one, so code 1 finds glyph 0.
    EXPECT_EQ(d.lastGlyph[0], 0);
    EXPECT_EQ(d.litLayer.pixel(15 * 17, 5), s.entry.glyphColour);
    EXPECT_EQ(d.output.pixel(15 * 17, 5), s.entry.glyphColour);
    // Code 0 (sent as 64) is glyph 63, which never draws: the cell stays dark.
    d.update(frameOf(s, {64}));
    // Glyph 63 is still recorded as the last one shown, even though nothing of it reaches the
    // layer.
    EXPECT_EQ(d.lastGlyph[0], 63);
    for (int x = 15 * 17; x < 16 * 17; ++x)
        EXPECT_EQ(d.litLayer.pixel(x, 5) >> 24, 0u) << x;
    // A blank-marked value shows the blank glyph 31.
    d.update(frameOf(s, {0x20041, 0, 0x10004}));
    // Three different values lead to glyph 31: one with blank bit 17, a plain zero, and a device
    // word. The device word lights segments in style 25, but a glyph picture has no segments to
    // light.
    EXPECT_EQ(d.lastGlyph[0], 31);
    EXPECT_EQ(d.lastGlyph[1], 31);
    EXPECT_EQ(d.lastGlyph[2], 31);
}

TEST(AlphaDrawGlyphs, CommaAndBrightness)
{
    AlphaSlot s = slot7(17);
    s.entry.reversed = true;
    AlphaDraw d;
    ASSERT_TRUE(d.setup(s));
    // The low byte 2 gives glyph 1 with its lit column at 1. The comma, 0x2C or 44, gives glyph 43
    // with its column at 11. Both must show in the same cell, so the comma may not erase the
    // character under it.
    d.update(frameOf(s, {0x2C02}, 0));
    EXPECT_EQ(d.lastGlyph[0], 1);
    EXPECT_EQ(d.litLayer.pixel(1, 3), s.entry.glyphColour) << "glyph 1 at the leftmost cell";
    EXPECT_EQ(d.litLayer.pixel(43 % 16, 3), s.entry.glyphColour) << "comma glyph 43 drawn over it";
    EXPECT_EQ(d.brightness, 255);
    // Index 1 has to come first: sent again straight away, index 0 would leave the brightness at
    // 255. After index 1 it gives 15, where a segment display would go to 0.
    d.update(frameOf(s, {0x2C02}, 1));
    d.update(frameOf(s, {0x2C02}, 0));
    EXPECT_EQ(d.brightness, 15) << "glyph displays never go fully dark";
    EXPECT_NE(d.output.pixel(1, 3), s.entry.glyphColour);
}

// Each case spoils a slot that would otherwise set up well, so a refusal can only come from the
// change named. The cases that need style 7 replace the slot whole before changing its picture.
TEST(AlphaDrawSetup, Refusals)
{
    struct Case {
        const char* name;
        void (*change)(AlphaSlot&);
    } const cases[] = {
        {"count 0", [](AlphaSlot& s) { s.entry.count = 0; }},
        {"count 17", [](AlphaSlot& s) { s.entry.count = 17; }},
        {"width 0", [](AlphaSlot& s) { s.entry.width = 0; }},
        {"pitch 0", [](AlphaSlot& s) { s.entry.pitch = 0; }},
        {"font 3", [](AlphaSlot& s) { s.entry.font = 3; }},
        {"style 8", [](AlphaSlot& s) { s.entry.style = 8; }},
        {"picture under 64 px",
         [](AlphaSlot& s) {
             s = slot7(17);
             // 63 pixels divided over 64 glyphs leave a glyph width of 0.
             s.entry.fontPicture = bmpBytes(solid(63, 20, 0xFFFFFFFF), 24);
         }},
        {"no picture",
         [](AlphaSlot& s) {
             s = slot7(17);
             s.entry.fontPicture.clear();
         }},
        {"NaN thickness", [](AlphaSlot& s) { s.entry.thickness = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite slant", [](AlphaSlot& s) { s.entry.slant = std::numeric_limits<float>::infinity(); }},
        {"slant of 90 degrees",
         [](AlphaSlot& s) {
             // 90 is a finite number, so checking the slant itself for NaN or infinity would not
             // catch this case.
             s.entry.slant = 90.0f;
             s.entry.marginY = -30000.0f;
         }},
        {"atlas beyond the cap",
         [](AlphaSlot& s) {
             // An atlas of 64 such cells would need 64 * 30000 * 30000 = 57,600,000,000 pixels,
             // more than a 32-bit count can hold.
             s.entry.pitch = 30000;
             s.entry.height = 30000;
         }},
        {"huge display", [](AlphaSlot& s) { s.entry.width = 2000000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlphaSlot s = slot25();
        c.change(s);
        AlphaDraw d;
        EXPECT_FALSE(d.setup(s));
        EXPECT_FALSE(d.ready);
        // Index 5 would set the brightness to 125 on a display that is ready, so a value still at
        // 255 proves the update was ignored.
        d.update(frameOf(s, {1}, 5));
        EXPECT_EQ(d.brightness, 255) << "update before a good set-up does nothing";
        EXPECT_FALSE(d.drawnOnce);
    }
}

} // namespace
