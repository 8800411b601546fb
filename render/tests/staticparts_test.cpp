// Static part renderers: pixel lists of frames and the check box glyph, the difference matte,
// pictures, borders and labels.
#include "render/core/argb.h"
#include "render/staticparts.h"
#include "render/syscolours.h"
#include "render/tests/testbmp.h"

#include <gtest/gtest.h>

namespace {

const std::uint32_t kShadow = 0xFFA0A0A0u, kWhite = 0xFFFFFFFFu;

// The smallest entry that set-up accepts; a default PartCommon is refused.
PartCommon present()
{
    PartCommon c;
    c.present = true;
    return c;
}

// Sets both the font record and the text, since a check box leaves out a caption whose font record
// is not set.
PartCommon captioned(const char* text)
{
    PartCommon c = present();
    c.font = {true, "Arial", 10, 1, 0, 0};
    c.caption.bytes = text;
    return c;
}

// Horizontal or vertical span, both ends included.
struct Span {
    int x0, y0, x1, y1;
    std::uint32_t colour;
};

// Builds an expected picture. Spans are painted in order and later ones win where they cross, so
// the order in a list is part of the expectation. Pixels outside the image are skipped, which lets
// a list run past an edge.
Img32 paint(int w, int h, std::uint32_t fill, std::initializer_list<Span> spans)
{
    Img32 img = solid(w, h, fill);
    for (const Span& s : spans)
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x)
                if (img.contains(x, y))
                    img.pixel(x, y) = s.colour;
    return img;
}

TEST(FrameDraw, PixelLists)
{
    // Alpha 0 with a yellow colour: the value a frame must leave in the pixels its lines do not
    // touch.
    const std::uint32_t clear = 0x00FFFF00u;
    struct Case {
        const char* name;
        int shape;
        bool raised;
        int w, h;
        Img32 want;
    };
    // The rows fix which line owns a shared pixel and where a line ends. In the sunken frame the
    // shadow rectangle comes second, so it owns (8, 1), where the white top line crosses its right
    // side. The single lines stop one pixel short: at width 5 they cover x 0..3. Raised swaps the
    // two colours.
    const Case cases[] = {
        {"frame, sunken: outer first colour, inner second", 1, false, 10, 10,
         paint(10, 10, clear,
               {{1, 1, 9, 1, kWhite},
                {9, 1, 9, 9, kWhite},
                {1, 9, 9, 9, kWhite},
                {1, 1, 1, 9, kWhite},
                {0, 0, 8, 0, kShadow},
                {8, 0, 8, 8, kShadow},
                {0, 8, 8, 8, kShadow},
                {0, 0, 0, 8, kShadow}})},
        {"box, raised", 0, true, 6, 4,
         paint(6, 4, clear,
               {{0, 0, 0, 3, kWhite}, {0, 0, 4, 0, kWhite}, {5, 0, 5, 2, kShadow}, {1, 3, 5, 3, kShadow}})},
        {"top line", 2, false, 5, 4, paint(5, 4, clear, {{0, 0, 3, 0, kShadow}, {0, 1, 3, 1, kWhite}})},
        {"bottom line", 3, true, 5, 4, paint(5, 4, clear, {{0, 2, 3, 2, kWhite}, {0, 3, 3, 3, kShadow}})},
        {"left line", 4, false, 4, 5, paint(4, 5, clear, {{0, 0, 0, 3, kShadow}, {1, 0, 1, 3, kWhite}})},
        {"right line", 5, false, 4, 5, paint(4, 5, clear, {{2, 0, 2, 3, kShadow}, {3, 0, 3, 3, kWhite}})},
        {"unknown shape draws nothing", 9, false, 3, 3, paint(3, 3, clear, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDraw d;
        ASSERT_TRUE(FrameDraw::setup(d, {c.w, c.h, present(), c.shape, c.raised}));
        // This holds for the unknown shape as well: it succeeds with an empty picture instead of
        // being refused.
        EXPECT_TRUE(d.ready);
        EXPECT_EQ(d.image, c.want);
    }
}

TEST(StaticParts, RefuseMissingAndEmptyEntries)
{
    FrameDraw f;
    // Set by hand so that the check below proves a refusal clears the flag, and does not just find
    // it still false from construction.
    f.ready = true;
    EXPECT_FALSE(FrameDraw::setup(f, {10, 10, PartCommon{}, 0, false}));
    EXPECT_FALSE(f.ready);
    EXPECT_FALSE(FrameDraw::setup(f, {0, 10, present(), 0, false}));
    // A size no front needs is refused before anything is allocated.
    BitmapDraw b;
    // 100000 x 100000 is 10^10 pixels, more than a 32-bit int can count and 40 GB at four bytes
    // each. The empty pixel vector shows that the refusal came first.
    EXPECT_FALSE(BitmapDraw::setup(b, {100000, 100000, present(), {}, false, 2, {}}));
    EXPECT_TRUE(b.image.pixels.empty());
    LabelDraw l;
    EXPECT_FALSE(LabelDraw::setup(l, {5, -1, present()}, nullptr));
    CheckboxDraw c;
    EXPECT_FALSE(CheckboxDraw::setup(c, {-5, 10, present(), true}, nullptr));
    BorderDraw bo;
    // The size and the present flag are fine here; the entry is refused because it has no picture
    // bytes.
    EXPECT_FALSE(BorderDraw::setup(bo, {4, 4, present(), {}}));
}

// The glyph 14 x 14 from row t: outline in four pens, a white well, and the tick.
Img32 expectedGlyph(int w, int h, std::uint32_t fill, bool ticked)
{
    // The first row centres the glyph: height 16 gives 2, 15 gives 1 by integer division, and 40
    // gives 14. Height 10 gives -1, so the top row falls outside the image and is clipped.
    const int t = (h - 12) / 2;
    const std::uint32_t dk = 0xFF696969u, light = 0xFFE3E3E3u, black = 0xFF000000u;
    Img32 img = paint(w, h, fill,
                      {{0, t + 1, 0, t + 12, kShadow},
                       {0, t, 12, t, kShadow},
                       {13, t, 13, t + 13, kWhite},
                       {0, t + 13, 13, t + 13, kWhite},
                       {1, t + 2, 1, t + 11, dk},
                       {1, t + 1, 11, t + 1, dk},
                       {12, t + 1, 12, t + 11, light},
                       {1, t + 12, 12, t + 12, light},
                       {2, t + 2, 11, t + 11, kWhite}});
    if (ticked) {
        // Columns of three pixels: three rising to the right of x = 3, four falling from x = 6.
        for (int i = 0; i < 3; ++i)
            for (int y = t + i + 5; y < t + i + 8; ++y)
                if (img.contains(i + 3, y))
                    img.pixel(i + 3, y) = black;
        // Continues the stroke upwards on the screen: column 5 ended at rows t + 7 to t + 9,
        // column 6 covers t + 6 to t + 8, and column 9 ends at t + 3 to t + 5.
        for (int i = 0; i < 4; ++i)
            for (int y = t - i + 6; y < t - i + 9; ++y)
                if (img.contains(i + 6, y))
                    img.pixel(i + 6, y) = black;
    }
    return img;
}

// Draws the glyph directly onto a coloured target, without the matte that CheckboxDraw uses. The
// fill 0xFF102030 is none of the pen colours, so a changed pixel can only come from the glyph.
TEST(CheckboxGlyph, PixelListsAndPlacement)
{
    struct Case {
        int height;
        bool ticked;
        int firstRow;
    };
    const Case cases[] = {{16, true, 2}, {15, false, 1}, {40, true, 14}, {10, true, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Img32 target = solid(20, c.height, 0xFF102030u);
        CheckboxPart part{20, c.height, present(), c.ticked};
        ASSERT_TRUE(drawCheckboxGlyph(part, 20, c.height, target));
        EXPECT_EQ(target, expectedGlyph(20, c.height, 0xFF102030u, c.ticked));
        // The glyph's rows are firstRow .. firstRow + 13; nothing above or below.
        for (int y = 0; y < c.height; ++y) {
            // Column 0 is part of the outline over the glyph's full height, so it shows which rows
            // were touched. At height 10 the glyph spans rows -1 to 12, which makes this true for
            // all ten visible rows.
            const bool inGlyph = y >= c.firstRow && y <= c.firstRow + 13;
            EXPECT_EQ(target.pixel(0, y) != 0xFF102030u, inGlyph) << y;
        }
    }
}

TEST(CheckboxDraw, GlyphShowsOnAnyBackground)
{
    // A white background hides the white pen in the first pass; the inverted pass reveals it.
    for (std::uint32_t bg : {0xFFFFFFFFu, 0xFFA0A0A0u, 0xFF000000u}) {
        SCOPED_TRACE(bg);
        const Img32 background = solid(30, 16, bg);
        CheckboxDraw d;
        ASSERT_TRUE(CheckboxDraw::setup(d, {30, 16, present(), true}, &background));
        // Fill 0 stands for the transparent surroundings. Inside columns 0..13 and rows 2..15 the
        // image must hold the pen colours; elsewhere it must be 0, whatever background was given.
        const Img32 want = expectedGlyph(30, 16, 0, true);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 30; ++x) {
                const bool glyph = x < 14 && y >= 2 && y <= 15;
                EXPECT_EQ(d.image.pixel(x, y), glyph ? want.pixel(x, y) : 0u) << x << "," << y;
            }
    }
    // Without a background of the right size the base is the button face.
    CheckboxDraw d;
    // A 3 x 3 background does not match the 30 x 16 part. Set-up still succeeds, with the
    // surroundings transparent and the outline in its own colour.
    const Img32 wrong = solid(3, 3, 0xFFFFFFFFu);
    ASSERT_TRUE(CheckboxDraw::setup(d, {30, 16, present(), false}, &wrong));
    EXPECT_EQ(d.image.pixel(20, 8), 0u);
    EXPECT_EQ(d.image.pixel(0, 2), kShadow);
}

TEST(CheckboxDraw, CaptionBesideTheGlyph)
{
    CheckboxDraw d;
    ASSERT_TRUE(CheckboxDraw::setup(d, {120, 20, captioned("Hold"), false}, nullptr));
    // Counts the pixels right of the glyph's 14 columns. They must lie in x 20..79, which checks
    // the gap and the rough length of the text, and the count rules out an empty caption.
    int text = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 14; x < 120; ++x)
            if (d.image.pixel(x, y) != 0) {
                ++text;
                EXPECT_GE(x, 20);
                EXPECT_LT(x, 80);
            }
    EXPECT_GT(text, 10);
    // A caption without a font record is not drawn.
    PartCommon noFont = captioned("Hold");
    noFont.font.set = false;
    // Reuses the same object, so this also shows that set-up replaces the old image and no text
    // from the first caption remains.
    ASSERT_TRUE(CheckboxDraw::setup(d, {120, 20, noFont, false}, nullptr));
    for (int y = 0; y < 20; ++y)
        for (int x = 14; x < 120; ++x)
            EXPECT_EQ(d.image.pixel(x, y), 0u);
}

// A label with a lamp starts unlit and follows setSlotLampFlag. One without a lamp counts as lit
// and ignores the flag, so a fixed caption cannot be switched off.
TEST(LabelDraw, LampFlagAndOpaqueBlank)
{
    LabelDraw lamp;
    ASSERT_TRUE(LabelDraw::setup(lamp, {20, 10, captioned("Win"), false, 0, true, true, 7}, nullptr));
    EXPECT_FALSE(lamp.lit);
    EXPECT_EQ(lamp.lamp, 7);
    setSlotLampFlag(lamp, true);
    EXPECT_TRUE(lamp.lit);
    setSlotLampFlag(lamp, false);
    EXPECT_FALSE(lamp.lit);
    EXPECT_EQ(lamp.unlitImage, solid(20, 10, 0u));

    LabelDraw plain;
    ASSERT_TRUE(LabelDraw::setup(plain, {20, 10, captioned("Win"), false, 0, true, false, -2}, nullptr));
    setSlotLampFlag(plain, false);
    EXPECT_TRUE(plain.lit);

    LabelDraw blank;
    // The colour comes with alpha 0. The lit picture gets it with alpha 255, while the unlit one
    // keeps the same colour fully transparent. When the entry has no colour of its own, as in the
    // next label, the lit picture is 0xFFF0F0F0.
    ASSERT_TRUE(LabelDraw::setup(blank, {6, 4, present(), true, 0x00123456u, false}, nullptr));
    EXPECT_EQ(blank.litImage, solid(6, 4, 0xFF123456u));
    EXPECT_EQ(blank.unlitImage, solid(6, 4, 0x00123456u));
    LabelDraw face;
    ASSERT_TRUE(LabelDraw::setup(face, {2, 2, present(), false, 0, false}, nullptr));
    EXPECT_EQ(face.litImage, solid(2, 2, 0xFFF0F0F0u));
}

TEST(LabelDraw, CaptionCentredInItsRows)
{
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        LabelDraw d;
        ASSERT_TRUE(
            LabelDraw::setup(d, {100, 40, captioned("Nudge"), true, 0xFF0000FFu, transparent}, nullptr));
        // Finds the box around the caption by comparing each pixel with the blank value: 0 for a
        // transparent label, the fill colour for an opaque one. The start values lie outside the
        // image, so the first caption pixel replaces them all.
        int minX = 999, maxX = -1, minY = 999, maxY = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) {
                const std::uint32_t p = d.litImage.pixel(x, y);
                if (p != (transparent ? 0u : 0xFF0000FFu)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                    // Caption pixels must be fully opaque on a transparent label too, so no
                    // half-transparent edges are allowed.
                    EXPECT_EQ(p >> 24, 0xFFu);
                }
            }
        // Has to stop the test before the averages: without a caption they would be (999 - 1) / 2
        // = 499 and give a misleading message.
        ASSERT_GE(maxX, 0) << "no caption drawn";
        EXPECT_NEAR((minX + maxX) / 2.0, 50, 4);
        EXPECT_NEAR((minY + maxY) / 2.0, 20, 5);
    }
}

// An opaque part ignores the alpha of its picture and forces it to 255. A transparent part
// respects it, and a pixel with alpha 0 becomes plain 0, losing its red as well.
TEST(BitmapDraw, PictureAlphaAndTransparency)
{
    const Img32 pic = solid(2, 2, 0x00FF0000u); // 32-bit picture whose alpha bytes are all 0
    BitmapDraw opaque, transparent;
    ASSERT_TRUE(BitmapDraw::setup(opaque, {2, 2, present(), bmpBytes(pic), false, 2, {}}));
    ASSERT_TRUE(BitmapDraw::setup(transparent, {2, 2, present(), bmpBytes(pic), true, 2, {}}));
    EXPECT_EQ(opaque.image, solid(2, 2, 0xFFFF0000u));
    EXPECT_EQ(transparent.image, solid(2, 2, 0u));
    // A picture that does not decode shows white.
    BitmapDraw broken;
    ASSERT_TRUE(BitmapDraw::setup(broken, {3, 2, present(), {'B', 'M', 1}, false, 2, {}}));
    EXPECT_EQ(broken.image, solid(3, 2, 0xFFFFFFFFu));
}

TEST(BitmapDraw, StretchFilterAndOverlay)
{
    // The value x * 10 + y is different for each of the 200 pixels and fits in the blue byte, so a
    // pixel taken from the wrong place shows up as a mismatch.
    Img32 pic = solid(20, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pic.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x * 10 + y);
    BitmapDraw d;
    // Filter 0 has to copy the nearest pixel without mixing: at twice the size each source pixel
    // becomes a 2 x 2 block, and (39, 19) comes from (19, 9), value 199.
    ASSERT_TRUE(BitmapDraw::setup(d, {40, 20, present(), bmpBytes(pic, 24), false, 0, {}}));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(d.image.pixel(x, y), pic.pixel(x / 2, y / 2)) << x << "," << y;
    d.ready = true;
    // An unknown filter number refuses the whole part and clears ready, even though the size and
    // the picture are good.
    EXPECT_FALSE(BitmapDraw::setup(d, {40, 20, present(), bmpBytes(pic, 24), false, 7, {}}));
    EXPECT_FALSE(d.ready);

    BitmapDraw o;
    // The overlay is smaller than the part and is not stretched: it is merged over pixel 0 only,
    // and pixel 1 keeps the black of the picture.
    Img32 overlay = solid(1, 1, 0x80FFFFFFu);
    ASSERT_TRUE(BitmapDraw::setup(
        o, {2, 1, present(), bmpBytes(solid(2, 1, 0xFF000000u)), false, 0, bmpBytes(overlay)}));
    EXPECT_EQ(o.image.pixel(0, 0), argbMerge(0x80FFFFFFu, 0xFF000000u));
    EXPECT_EQ(o.image.pixel(1, 0), 0xFF000000u);
}

// A border is never scaled. Pixel values equal their index, so the cut is easy to follow: a 3 x 2
// part takes 0, 1, 2 from the first row and 4, 5, 6 from the second, skipping 3 at the row's end.
TEST(BorderDraw, PictureIsCutOrLeftTransparent)
{
    Img32 pic = solid(4, 4, 0);
    for (int i = 0; i < 16; ++i)
        pic.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
    BorderDraw d;
    ASSERT_TRUE(BorderDraw::setup(d, {3, 2, present(), bmpBytes(pic)}));
    EXPECT_EQ(d.image.pixels, (std::vector<std::uint32_t>{pic.pixels[0], pic.pixels[1], pic.pixels[2],
                                                          pic.pixels[4], pic.pixels[5], pic.pixels[6]}));
    // The 1 x 1 picture lands in the top left corner with its alpha 0x80 intact. The other five
    // pixels are 0, so nothing of the earlier picture in the same object remains.
    ASSERT_TRUE(BorderDraw::setup(d, {3, 2, present(), bmpBytes(solid(1, 1, 0x80112233u))}));
    EXPECT_EQ(d.image.pixels, (std::vector<std::uint32_t>{0x80112233u, 0, 0, 0, 0, 0}));
}

} // namespace
