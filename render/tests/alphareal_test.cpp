// Realistic alphanumeric renderer: scaling, glass details, lit shading, planes and re-rendering.
#include "render/alphareal.h"

#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Width is derived as pitch times count, so the defaults give 16 cells of 20 pixels in a 320 x 24
// image. A test that needs a width that is not a multiple of the pitch has to overwrite it
// afterwards.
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

AlphaFrame frameOf(const AlphaSlot& s, std::initializer_list<std::int32_t> first, int brightness = -1)
{
    std::int32_t values[16];
    // 32 is the blank code, so positions the caller leaves out stay unlit. The list may hold at
    // most 16 values, one for each place in the array.
    std::fill(std::begin(values), std::end(values), 32);
    int i = 0;
    for (std::int32_t v : first)
        values[i++] = v;
    return makeAlphaFrame(s, values, brightness);
}

int red(std::uint32_t p)
{
    return static_cast<int>((p >> 16) & 0xFF);
}
int green(std::uint32_t p)
{
    return static_cast<int>((p >> 8) & 0xFF);
}

TEST(AlphaRealSetup, ScaleAndSize)
{
    // The 1.5 case tells rounding from truncation: 321 * 1.5 = 481.5 gives 482 and 25 * 1.5 = 37.5
    // gives 38, where truncation would give 481 and 37.
    struct Case {
        const char* name;
        float scale;
        int width, height;
        int scaledWidth, scaledHeight;
    } const cases[] = {
        {"scale 0.2 acts as 1", 0.2f, 320, 24, 320, 24},
        {"NaN acts as 1", std::numeric_limits<float>::quiet_NaN(), 320, 24, 320, 24},
        {"scale 2", 2.0f, 320, 24, 640, 48},
        {"halves round away from zero", 1.5f, 321, 25, 482, 38},
        {"width 1 stays 1", 1.0f, 1, 24, 1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlphaSlot s = slot25(20, c.height);
        // Set after slot25, which would otherwise fix the width at 320; 321 and 1 are not
        // multiples of the pitch.
        s.entry.width = c.width;
        AlphaReal r;
        ASSERT_TRUE(r.setup(s, c.scale));
        EXPECT_EQ(r.scaledWidth, c.scaledWidth);
        EXPECT_EQ(r.scaledHeight, c.scaledHeight);
        EXPECT_EQ(r.output.width, c.scaledWidth);
        EXPECT_EQ(r.output.height, c.scaledHeight);
    }
}

TEST(AlphaRealSetup, WiresAndMeshByImageHeight)
{
    // What counts is the scaled height: 24 rows get neither detail, 30 rows (24 * 1.25) get wires
    // only, and 48 rows get wires and mesh.
    struct Case {
        float scale;
        bool wires, mesh;
    } const cases[] = {{1.0f, false, false}, {2.0f, true, true}, {1.25f, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        AlphaReal r;
        ASSERT_TRUE(r.setup(slot25(20, 24), c.scale));
        EXPECT_EQ(!r.wires.empty(), c.wires);
        EXPECT_EQ(!r.mesh.empty(), c.mesh);
        if (c.wires) {
            // Wire 1 at a third of the box: Y0 2, Y1 21, row (19 / 3 + 2) * scale.
            const float yi = (19.0f / 3 + 2) * c.scale;
            // At scale 2 this is 8.33 * 2 = 16.67, so row 16; at 1.25 it is 10.42, so row 10. The
            // wire plane is stored row by row with one float per scaled pixel, hence the index
            // below.
            const int row = static_cast<int>(yi);
            EXPECT_GT(r.wires[static_cast<std::size_t>(row) * r.scaledWidth + 5], 0.0f);
            EXPECT_EQ(r.wires[5], 0.0f) << "none on the top row";
        }
    }
}

TEST(AlphaRealRender, LitCentreLineWhitensThirtyPercent)
{
    AlphaSlot s = slot25();
    s.entry.marginX = 4.0f; // box right edge 18: segment 1's centre line at x 16.5, a pixel centre
    s.entry.thickness = 3.0f;
    // Without slant the centre line has the same x on every row, so pixel column 16 is right for
    // row 7 as well.
    s.entry.slant = 0.0f;
    AlphaReal r;
    ASSERT_TRUE(r.setup(s, 1.0f));
    r.update(frameOf(s, {0x10002})); // device mask 0x2: upper right only, at position 0 (rightmost)
    // Position 0 is drawn in the last of the 16 cells, which starts at x = 300.
    const int cellX = 15 * 20;
    const std::uint32_t centre = r.output.pixel(cellX + 16, 7);
    // 30 % of 255 is 76.5, so 76 to 78 passes. Green is already full and cannot rise further,
    // which is why the whitening shows only in red and blue.
    EXPECT_NEAR(red(centre), 77, 1) << "green on, red and blue 30 % towards white";
    EXPECT_EQ(green(centre), 255);
    EXPECT_EQ(centre & 0xFF, static_cast<std::uint32_t>(red(centre)));
    // Nearer the edge the whitening fades.
    EXPECT_LT(red(r.output.pixel(cellX + 15, 7)), red(centre));
    // The same segment unlit shows the dim colour's green only.
    r.update(frameOf(s, {32}));
    const std::uint32_t unlit = r.output.pixel(cellX + 16, 7);
    EXPECT_EQ(red(unlit), 0);
    EXPECT_NEAR(green(unlit), 0x20, 1);
}

TEST(AlphaRealRender, TopRowReflection)
{
    AlphaReal r;
    ASSERT_TRUE(r.setup(slot25(), 1.0f));
    // The lift fades linearly from the top edge over 35 % of the height, sampled at the row's
    // centre. For row 0 of 24 that is 1 - 0.5 / 8.4 = 0.94, times 0.06 = 0.056, which is 14 of
    // 255.
    const float lift = (1.0f - 0.5f / (24 * 0.35f)) * 0.06f;
    const auto expected = static_cast<int>(std::lround(lift * 255));
    // Red is the channel to measure because the unlit display colour has none of its own, so any
    // red here comes from the reflection.
    EXPECT_EQ(red(r.output.pixel(0, 0)), expected);
    EXPECT_EQ(red(r.output.pixel(0, 23)), 0) << "no lift below the top third";
}

TEST(AlphaRealRender, ThinDotIsAPixelDisc)
{
    AlphaSlot s = slot25();
    s.entry.thickness = 1.0f;
    AlphaReal r;
    ASSERT_TRUE(r.setup(s, 1.0f));
    // Box right edge 17.5, bottom 21: the dot sits on pixel (18, 20).
    const gr32::SegOutline& dot = r.outlines[14];
    EXPECT_TRUE(dot.isDisc);
    EXPECT_FLOAT_EQ(dot.radius, 0.62f);
    EXPECT_FLOAT_EQ(dot.cx, 18.5f);
    EXPECT_FLOAT_EQ(dot.cy, 20.5f);
    // The comma's disc lies one pixel left of and one pixel below the dot, again on a pixel
    // centre.
    const gr32::SegOutline& comma = r.outlines[19];
    EXPECT_FLOAT_EQ(comma.cx, 17.5f);
    EXPECT_FLOAT_EQ(comma.cy, 21.5f);
}

TEST(AlphaRealRender, RendersOnlyOnChange)
{
    AlphaSlot s = slot25();
    AlphaReal r;
    ASSERT_TRUE(r.setup(s, 1.0f));
    // Set-up already draws a picture, so renders are counted from here and not from zero.
    const std::uint64_t start = r.renderCount;
    r.update(frameOf(s, {1, 2}));
    r.update(frameOf(s, {1, 2}));
    EXPECT_EQ(r.renderCount, start + 1) << "the same frame twice renders once";
    r.update(frameOf(s, {1, 2}, 5));
    EXPECT_EQ(r.level, 125);
    r.update(frameOf(s, {1, 2}, 40));
    EXPECT_EQ(r.level, 125) << "index 40 ignored";
    r.update(frameOf(s, {1, 3}, 5));
    // The three renders are the first frame, the change to brightness 5 and the change of the
    // second character. The repeated frame and the one with index 40 add none.
    EXPECT_EQ(r.renderCount, start + 3);
}

// A sample outside a segment's box would have had coverage 0: the boxes lose nothing.
TEST(AlphaRealPlanes, BoxesHoldEveryCoveredPixel)
{
    // At a slot height of 40 these scales give images 40, 100 and 240 rows high, so boxes are
    // checked both small and enlarged.
    for (float scale : {1.0f, 2.5f, 6.0f}) {
        SCOPED_TRACE(scale);
        AlphaSlot s = slot25(20, 40);
        AlphaReal r;
        ASSERT_TRUE(r.setup(s, scale));
        std::int64_t samples = 0;
        const AlphaReal::Cell& cell = r.cells[7];
        for (int k = 0; k < 20; ++k) {
            const auto& p = cell.segments[static_cast<std::size_t>(k)];
            samples += std::int64_t{p.w} * p.h;
            // This has to be an assertion that ends the test: an empty box would make p.w - 1 or
            // p.h - 1 below an index of -1.
            ASSERT_GT(p.w * p.h, 0) << k;
            EXPECT_GE(p.x, cell.left);
            EXPECT_LE(p.x + p.w, cell.left + cell.width);
            // Coverage on the box's outer ring is zero, so nothing beyond it was cut off.
            for (int j = 0; j < p.h; ++j) {
                for (int i : {0, p.w - 1}) {
                    // A box is clipped at its cell's left and right edges, where coverage may
                    // rightly be above zero. Only ring columns strictly inside the cell have to be
                    // empty.
                    if (p.x + i > cell.left && p.x + i < cell.left + cell.width - 1)
                        EXPECT_EQ(p.coverage[static_cast<std::size_t>(j) * p.w + i], 0.0f) << k;
                }
            }
            for (int j : {0, p.h - 1}) {
                // Vertically the limit is the image and not the cell, so a ring row on the first
                // or last image row is skipped for the same reason.
                if (p.y + j <= 0 || p.y + j >= r.scaledHeight - 1)
                    continue;
                for (int i = 0; i < p.w; ++i)
                    EXPECT_EQ(p.coverage[static_cast<std::size_t>(j) * p.w + i], 0.0f) << k;
            }
        }
        // Dense planes would be 20 segments x cell width x image height per cell.
        EXPECT_LT(samples * 4, std::int64_t{20} * cell.width * r.scaledHeight);
    }
}

TEST(AlphaRealGlyphs, InnerRendererDrawsGlyphPictures)
{
    AlphaSlot s;
    s.entry.style = 7;
    s.entry.width = 17 * 16, s.entry.height = 20, s.entry.count = 16;
    Img32 picture;
    // The font picture is a single row of 64 glyphs, each 17 x 20, the same size as a display
    // cell.
    picture.setSize(64 * 17, 20, 0xFF000000u);
    picture.fillRect(0, 0, 17, 20, 0xFFFFFFFFu); // glyph 0 ("A") lights its whole cell
    s.entry.fontPicture = bmpBytes(picture, 24);
    AlphaReal r;
    ASSERT_TRUE(r.setup(s, 2.0f));
    ASSERT_TRUE(r.glyphRenderer);
    const std::uint64_t start = r.renderCount;
    r.update(frameOf(s, {1}));
    r.update(frameOf(s, {1}));
    EXPECT_EQ(r.renderCount, start + 1);
    // Position 0 is cell 15, so the middle of its glyph is 15 * 17 + 8 = 263 before scaling and
    // 526 after; row 20 is the middle of the 40 scaled rows.
    EXPECT_EQ(green(r.output.pixel(2 * (15 * 17 + 8), 20)), 255) << "the lit glyph, enlarged";
    EXPECT_LT(green(r.output.pixel(2 * (7 * 17 + 8), 20)), 128) << "a blank cell stays dim";

    // Style 7 cannot be drawn without its font picture, so this second set-up fails on an object
    // that was working before.
    s.entry.fontPicture.clear();
    EXPECT_FALSE(r.setup(s, 2.0f));
    EXPECT_FALSE(r.glyphRenderer) << "a failing inner renderer is dropped";
}

TEST(AlphaRealSetup, LargeDisplayWithinTheCaps)
{
    AlphaReal r;
    // 250 * 16 by 1000 is four million pixels and must pass; the 4800 x 1000 image among the
    // refusals must not. Changing the size limit has to keep it between the two.
    EXPECT_TRUE(r.setup(slot25(250, 1000), 1.0f)) << "the thick-segment refusal below is the plane cap";
}

TEST(AlphaRealSetup, Refusals)
{
    // Each change starts from a slot that sets up correctly, so the one altered value is what
    // causes the refusal. Lambdas without captures convert to this plain function pointer.
    struct Case {
        const char* name;
        void (*change)(AlphaSlot&);
    } const cases[] = {
        {"count 0", [](AlphaSlot& s) { s.entry.count = 0; }},
        {"count 17", [](AlphaSlot& s) { s.entry.count = 17; }},
        {"height 0", [](AlphaSlot& s) { s.entry.height = 0; }},
        {"pitch 0", [](AlphaSlot& s) { s.entry.pitch = 0; }},
        {"style 8", [](AlphaSlot& s) { s.entry.style = 8; }},
        {"NaN gap", [](AlphaSlot& s) { s.entry.gap = std::numeric_limits<float>::quiet_NaN(); }},
        {"NaN bevel", [](AlphaSlot& s) { s.entry.bevel = std::numeric_limits<float>::quiet_NaN(); }},
        {"slant of 90 degrees", [](AlphaSlot& s) { s.entry.slant = 90.0f; }},
        {"huge width", [](AlphaSlot& s) { s.entry.width = 2000000000; }},
        {"image beyond the cap", [](AlphaSlot& s) { s = slot25(300, 1000); }},
        {"planes beyond the cap",
         [](AlphaSlot& s) {
             s = slot25(250, 1000);
             s.entry.thickness = 120.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlphaSlot s = slot25();
        c.change(s);
        AlphaReal r;
        EXPECT_FALSE(r.setup(s, 1.0f));
        // The frame carries brightness 5, which would bring a working renderer's level to 125. A
        // level still at 255 shows that the brightness was dropped along with the drawing.
        r.update(frameOf(s, {1}, 5));
        EXPECT_EQ(r.renderCount, 0u) << "update before a good set-up does nothing";
        EXPECT_EQ(r.level, 255);
    }
}

} // namespace
