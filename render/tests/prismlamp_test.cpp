// Prism lamps: faces from pictures or their fallback colours, the bent columns and rows, the
// lamp map, masks by style, and the setters' refusals.
#include "render/core/quadmap.h"
#include "render/prismlamp.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

// Sets only the size; the other fields keep their defaults. FallbackFacesBlackRedBlue counts on
// the default style being 0, and the other tests set what they need on the returned entry.
tamb::LayoutPrismLamp prism(int w, int h)
{
    tamb::LayoutPrismLamp e;
    e.width = w;
    e.height = h;
    return e;
}

// The same warp through a buffer of the whole face, as a reference for the windowed one.
Img32 columnsThroughWholeBuffers(const Img32& face, int spacing, int angle, bool flip)
{
    const int W = face.width, H = face.height;
    Img32 target = solid(W, H, 0);
    // For angle 25 and H = 41, e is 0.0625 * 41 = 2.5625, and with W = 17 the step f is about
    // 0.301. The result is compared pixel for pixel, so a different rounding here could show up as
    // a mismatch.
    const float e = static_cast<float>(angle * 0.25 / 100 * H);
    const float f = 2 * e / static_cast<float>(W);
    // These are the edges of column 0. For a positive angle it is the shortest column unflipped
    // and the tallest flipped. Both edges move by the same amount, so the columns stay centred on
    // H / 2.
    float top = flip ? spacing - e : spacing + e, bottom = flip ? H - spacing + e : H - spacing - e;
    for (int i = 0; i < W; ++i) {
        // A cleared buffer for each column keeps the earlier columns out of this blend; they live
        // only in target.
        Img32 buffer = solid(W, H, 0);
        QuadMap q;
        q.srcX0 = static_cast<float>(i);
        q.srcX1 = static_cast<float>(i + 1);
        q.srcY1 = static_cast<float>(H);
        // The destination is an upright rectangle one pixel wide: both upper corners share top and
        // both lower ones share bottom. The slope of the face comes only from the change between
        // columns.
        const float xs[4] = {float(i), float(i + 1), float(i + 1), float(i)},
                    ys[4] = {top, top, bottom, bottom};
        std::copy(xs, xs + 4, q.dstX);
        std::copy(ys, ys + 4, q.dstY);
        warpQuad(buffer, face, q);
        const gr32c::Mode blend{1, 0, 255, 0};
        for (std::size_t k = 0; k < buffer.pixels.size(); ++k)
            blend.apply(buffer.pixels[k], target.pixels[k]);
        // Stepped after drawing, so column 0 uses the starting edges. The steps are summed in
        // float rather than taken as i * f, and the rounding of that sum is part of the result.
        top += flip ? f : -f;
        bottom += flip ? -f : f;
    }
    return target;
}

} // namespace

// The strip holds three faces, hence 3 * 30 = 90 rows. Row 8 lies in the upper half and row 22 in
// the lower, both clear of the split line at row 15.
TEST(PrismLamp, FallbackFacesBlackRedBlue)
{
    PrismDraw p;
    ASSERT_TRUE(p.setup(prism(20, 30)));
    EXPECT_TRUE(p.ready);
    EXPECT_EQ(p.strip.height, 90);
    EXPECT_EQ(p.output.pixels, solid(20, 30, 0xFF000000u).pixels);
    p.setLamp(0, true, 255);
    EXPECT_EQ(p.output.pixel(10, 8), 0xFFFF0000u);
    EXPECT_EQ(p.output.pixel(10, 15), 0xFF000000u) << "the split line";
    p.setLamp(0, false, 255);
    EXPECT_EQ(p.output.pixel(10, 8), 0xFF000000u);
    p.setLamp(1, true, 255);
    EXPECT_EQ(p.output.pixel(10, 8), 0xFF0000FFu);
    // Bit n stands for input n. Input 0 was switched off before, so just bit 1 remains, which is
    // the value 2.
    EXPECT_EQ(p.litBits, 2);
    // Both, style 0: the top half shows input 1's face, the bottom input 0's, each tinted by the
    // other at a third.
    p.setLamp(0, true, 255);
    // Blue is the low byte and red is bits 16 to 23. The shift binds tighter than &, so the checks
    // below take the red byte without brackets.
    const std::uint32_t top = p.output.pixel(10, 8), bottom = p.output.pixel(10, 22);
    EXPECT_GT(top & 0xFF, top >> 16 & 0xFF);
    EXPECT_GT(bottom >> 16 & 0xFF, bottom & 0xFF);
    // A top half of pure blue would pass the comparison above; this shows that input 0's red is
    // mixed in.
    EXPECT_NE(top & 0xFF0000, 0u);
}

// Angle 0 makes the bend zero, so with spacing 2 each column should cover rows 2 to 27 of 30. The
// checks leave out the rows beside the edges and the outermost columns, where resampling may
// soften the picture.
TEST(PrismLamp, AngleZeroOnlyInsets)
{
    const Img32 face = solid(20, 30, 0xFFFF0000u);
    Img32 target;
    PrismDraw::warpColumns(target, face, 2, 0, false);
    // The target starts empty and takes the face's size from the warp. The asserts stop the test
    // before pixels are read from a picture of the wrong size.
    ASSERT_EQ(target.width, 20);
    ASSERT_EQ(target.height, 30);
    for (int x = 1; x < 19; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(target.pixel(x, 0), 0u);
        EXPECT_EQ(target.pixel(x, 1), 0u);
        for (int y = 3; y < 27; ++y)
            ASSERT_EQ(target.pixel(x, y), 0xFFFF0000u) << y;
        EXPECT_EQ(target.pixel(x, 29), 0u);
    }
    Img32 rows;
    // The same inset sideways: spacing 3 on a width of 20 leaves columns 3 to 16. With no bend,
    // the flip must not change that.
    PrismDraw::warpRows(rows, face, 3, 0, true);
    for (int y = 1; y < 29; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(rows.pixel(0, y), 0u);
        EXPECT_EQ(rows.pixel(1, y), 0u);
        for (int x = 4; x < 16; ++x)
            ASSERT_EQ(rows.pixel(x, y), 0xFFFF0000u) << x;
        EXPECT_EQ(rows.pixel(19, y), 0u);
    }
}

TEST(PrismLamp, AngleFortyBendsColumns)
{
    // A 20 x 100 face at angle 40: e = 10, step 1. Unflipped column 0 spans rows 12..88 and
    // column 19 rows -7..107; flipped, column 0 spans -8..108 and column 19 rows 11..89.
    const Img32 face = solid(20, 100, 0xFFFF0000u);
    Img32 plain, flipped;
    PrismDraw::warpColumns(plain, face, 2, 40, false);
    PrismDraw::warpColumns(flipped, face, 2, 40, true);
    // Pixels that no column reaches stay 0, so alpha alone tells whether the face was drawn there.
    const auto drawn = [](const Img32& img, int x, int y) { return (img.pixel(x, y) >> 24) != 0; };
    struct Case {
        const char* name;
        const Img32& img;
        int x, y;
        bool drawn;
    };
    // Samples near a bent edge stay about two rows away from it, clear of partly covered pixels.
    // Unflipped column 10 spans 12 - 10 = 2 to 88 + 10 = 98, so row 4 is inside.
    const Case cases[] = {
        {"plain column 0 above", plain, 0, 10, false},
        {"plain column 0 inside", plain, 0, 50, true},
        {"plain column 0 below", plain, 0, 90, false},
        {"plain column 19 top", plain, 19, 0, true},
        {"plain column 19 bottom", plain, 19, 99, true},
        {"plain column 10 inside", plain, 10, 4, true},
        {"flipped column 0 top", flipped, 0, 0, true},
        {"flipped column 19 above", flipped, 19, 9, false},
        {"flipped column 19 inside", flipped, 19, 13, true},
        {"flipped column 19 below", flipped, 19, 91, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawn(c.img, c.x, c.y), c.drawn);
    }
}

TEST(PrismLamp, WindowedColumnsMatchWholeFaceBuffers)
{
    // Random pixels, alpha included, expose a wrong source position or blend that a plain face
    // would hide. The fixed seed repeats the same face on each run, and 17 x 41 gives fractional
    // edges for the angles other than 0.
    std::mt19937 rng(9);
    Img32 face = solid(17, 41, 0);
    for (auto& p : face.pixels)
        p = rng();
    for (int angle : {0, 25, 40, 90}) {
        for (bool flip : {false, true}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << (flip ? " flipped" : ""));
            Img32 target;
            PrismDraw::warpColumns(target, face, 3, angle, flip);
            EXPECT_EQ(target, columnsThroughWholeBuffers(face, 3, angle, flip));
        }
    }
}

TEST(PrismLamp, LampMap)
{
    using Map = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct Case {
        const char* name;
        std::array<std::int32_t, 2> lamps;
        int count;
        Map expected;
    };
    // Each expected pair is the input, then its lamp. The count limits the entries used, but -2
    // does not use it up: {-2, 17} with count 1 still maps input 1. A -1 does, so {-1, 3} with
    // count 1 ends before lamp 3. Lamps 0 and 623 are kept, 624 is not.
    const Case cases[] = {
        {"leading none skipped", {-2, 17}, 1, {{1, 17}}},
        {"count 0", {-2, 17}, 0, {}},
        {"both", {5, 17}, 2, {{0, 5}, {1, 17}}},
        {"count limits", {5, 17}, 1, {{0, 5}}},
        {"out of range skipped", {624, 17}, 2, {{1, 17}}},
        {"none at all", {-2, -2}, 2, {}},
        {"minus one takes a step", {-1, 3}, 1, {}},
        {"count beyond two", {0, 623}, 9, {{0, 0}, {1, 623}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutPrismLamp e = prism(4, 4);
        e.lamps = c.lamps;
        e.assignedLamps = c.count;
        PrismDraw p;
        ASSERT_TRUE(p.setup(e));
        EXPECT_EQ(p.lampMap, c.expected);
    }
}

TEST(PrismLamp, SetLampRefusalsAndRecompose)
{
    PrismDraw p;
    // Before setup, a lamp call must leave the state alone.
    p.setLamp(0, true, 255);
    EXPECT_EQ(p.litBits, 0);
    ASSERT_TRUE(p.setup(prism(10, 10)));
    const Img32 off = p.output;
    // The inputs are 0 and 1. One number past each end must change neither the bits nor the
    // picture.
    p.setLamp(2, true, 255);
    p.setLamp(-1, true, 255);
    EXPECT_EQ(p.litBits, 0);
    EXPECT_EQ(p.output, off);
    // A spoilt pixel shows whether the output is composed afresh: switching off a lamp that is
    // already off must still overwrite it.
    p.output.pixel(3, 3) = 0x12345678u;
    p.setLamp(0, false, 0);
    EXPECT_EQ(p.output, off);
    // Levels above 255 are clamped, so 999 is kept as 255.
    p.setLamp(1, true, 999);
    EXPECT_EQ(p.levels[1], 255);
}

TEST(PrismLamp, PicturesAndMasks)
{
    // A face picture of another size is resampled onto the off frame.
    tamb::LayoutPrismLamp e = prism(12, 12);
    e.hasOffPicture = true;
    e.offPicture = bmpBytes(solid(6, 6, 0xFF00FF00u));
    e.hasPicture1 = true;
    // The flag is set but the bytes are no picture. The frame ends up black instead of input 0's
    // fallback red, so the fallback depends on the flag and not on whether decoding worked.
    e.picture1 = {1, 2, 3};
    PrismDraw p;
    ASSERT_TRUE(p.setup(e));
    EXPECT_EQ(p.output.pixel(6, 3), 0xFF00FF00u);
    // An undecodable face leaves its frame black.
    p.setLamp(0, true, 255);
    EXPECT_EQ(p.output.pixel(6, 3), 0xFF000000u);

    // Style 0 masks input 0 with mask 2, other styles with mask 1.
    struct Case {
        const char* name;
        int style;
        bool mask1, mask2;
        bool masked;
    };
    const Case cases[] = {
        {"style 0, mask 1 only", 0, true, false, false},
        {"style 0, mask 2 only", 0, false, true, true},
        {"style 1, mask 1 only", 1, true, false, true},
        {"style 1, mask 2 only", 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutPrismLamp m = prism(12, 12);
        m.style = c.style;
        // Without a bend the sample at (6, 3) stays on input 0's face, above the middle of the 12
        // rows.
        m.angle = 0;
        if (c.mask1)
            m.mask1 = bmpBytes(solid(12, 12, 0xFF404040u));
        if (c.mask2)
            m.mask2 = bmpBytes(solid(12, 12, 0xFF404040u));
        PrismDraw q;
        ASSERT_TRUE(q.setup(m));
        q.setLamp(0, true, 255);
        // Unmasked, the fallback red is 0xFF at full level. The grey mask of 0x40 must pull it
        // below 0x80, while a mask that does not apply to input 0 leaves it unchanged.
        const std::uint32_t red = q.output.pixel(6, 3) >> 16 & 0xFF;
        if (c.masked)
            EXPECT_LT(red, 0x80u);
        else
            EXPECT_EQ(red, 0xFFu);
    }
}

TEST(PrismLamp, SizesThatCannotBeDrawn)
{
    // Besides sides of zero or less, sizes too large to hold are refused. The strip is three faces
    // high, so 100 x 20000 would need 60000 rows.
    const std::pair<int, int> sizes[] = {{0, 10}, {10, 0}, {-3, -3}, {30000, 30000}, {100, 20000}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        PrismDraw p;
        EXPECT_FALSE(p.setup(prism(w, h)));
        EXPECT_FALSE(p.ready);
        EXPECT_TRUE(p.strip.pixels.empty());
    }
}

TEST(PrismLamp, ExtremeSpacingsAndAngles)
{
    struct Case {
        const char* name;
        int spacingH, spacingV, angle;
        bool horizontal;
        bool facesFit;
    };
    // Unlike a bad size, these values must not make setup fail. With horizontal set the rows are
    // bent and spacingV counts, otherwise the columns and spacingH; INT_MAX there leaves no face
    // to draw. For the cases that fit, only the output size and the lamp bits are checked.
    const Case cases[] = {
        {"spacing too large, rows", 0, INT_MAX, 40, true, false},
        {"spacing too large, columns", INT_MAX, 2, 40, false, false},
        {"spacing far negative", INT_MIN, 2, 40, false, true},
        {"huge angle", 2, 2, INT_MAX, false, true},
        {"negative angle", 2, 2, -500, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::LayoutPrismLamp e = prism(16, 12);
        e.spacingH = c.spacingH;
        e.spacingV = c.spacingV;
        e.angle = c.angle;
        e.horizontal = c.horizontal;
        PrismDraw p;
        ASSERT_TRUE(p.setup(e));
        p.setLamp(0, true, 255);
        p.setLamp(1, true, 128);
        EXPECT_EQ(p.output.pixels.size(), 16u * 12u);
        // Both inputs are lit, 1 + 2 = 3, even where their faces have no visible pixels.
        EXPECT_EQ(p.litBits, 3);
        // A face squeezed to nothing leaves its frames black.
        if (!c.facesFit)
            EXPECT_EQ(p.output.pixels, solid(16, 12, 0xFF000000u).pixels);
    }
}
