// Rectangle operations of the image type: clipping, placement and the per-pixel rule each uses.
#include "render/core/argb.h"
#include "render/core/img32.h"

#include <gtest/gtest.h>

namespace {

// Gives a picture with each pixel set to the same ARGB word, including its alpha.
Img32 make(int w, int h, std::uint32_t fill)
{
    Img32 i;
    i.setSize(w, h, fill);
    return i;
}

// A w x h picture whose pixel (x, y) is opaque with blue x and green y.
Img32 ramp(int w, int h)
{
    // Each pixel names its own position, so a misplaced copy is easy to recognise: (2, 1) is
    // 0xFF000102. Both sides must stay at 256 or less, or the coordinates would run into the next
    // channel.
    Img32 i = make(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            i.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
    return i;
}

TEST(Img32, NonPositiveSizesAreEmpty)
{
    Img32 img;
    // The sizes are kept as given, even negative ones, and only the pixel store is empty. Code
    // that loops or allocates by width must therefore ask isEmpty first.
    img.setSize(-3, 5, 0xFFFFFFFFu);
    EXPECT_EQ(img.width, -3);
    EXPECT_EQ(img.height, 5);
    EXPECT_TRUE(img.pixels.empty());
    EXPECT_TRUE(img.isEmpty());
    // Every operation leaves it alone, and drawing from it leaves the target alone.
    img.fillRect(0, 0, 5, 5, 1);
    img.forceOpaque();
    Img32 dst = make(2, 2, 7);
    img.composite(dst, 0, 0, true, false);
    dst.composite(img, 0, 0, true, false);
    img.blit(dst, 0, 0, 0, 0, 2, 2, false, 255);
    gr32::Rect clip{0, 0, 2, 2};
    // An empty source still counts as success: the call returns true and the target keeps its
    // sevens.
    EXPECT_TRUE(dst.transfer({0, 0, 2, 2}, clip, img, {0, 0, 1, 1}, 2, 0, 0, 255));
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(4, 7u));
    EXPECT_TRUE(img.pixels.empty());
}

TEST(Img32, FillAndFrameClip)
{
    Img32 a = make(4, 3, 0);
    // The rectangle is given by two corners, with the right and lower edges left out. From -2 to 2
    // leaves columns 0 and 1 after clipping, and from 1 to 9 leaves rows 1 and 2.
    a.fillRect(-2, 1, 2, 9, 5);
    EXPECT_EQ(a.pixels, (std::vector<std::uint32_t>{0, 0, 0, 0, 5, 5, 0, 0, 5, 5, 0, 0}));

    Img32 f = make(4, 4, 0);
    f.frameRect(0, 0, 4, 4, 1);
    EXPECT_EQ(f.pixels, (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1}));
    Img32 row = make(3, 2, 0);
    row.frameRect(0, 0, 3, 1, 1); // one row: no bottom row of its own
    EXPECT_EQ(row.pixels, (std::vector<std::uint32_t>{1, 1, 1, 0, 0, 0}));
    Img32 none = make(3, 2, 0);
    // Left and right are equal here, so the frame has no width and must not leave even a single
    // column.
    none.frameRect(2, 0, 2, 2, 1);
    EXPECT_EQ(none.pixels, std::vector<std::uint32_t>(6, 0u));
}

TEST(Img32, CopyBlitAndOverSkipOutsidePixels)
{
    const Img32 src = ramp(3, 3);
    Img32 dst = make(3, 3, 0);
    src.copyRect(1, 1, 5, 5, dst, -1, 0); // only source (1..2, 1..2) to (-1..0, 0..1): x = 0 lands
    EXPECT_EQ(dst.pixel(0, 0), src.pixel(2, 1));
    EXPECT_EQ(dst.pixel(0, 1), src.pixel(2, 2));
    EXPECT_EQ(dst.pixel(1, 0), 0u);

    Img32 over = make(2, 1, 0xFF0000FFu);
    Img32 layer = make(2, 1, 0);
    // The two pixels test both sides of the rule: alpha 0 leaves the target as it was, whatever
    // its colour bits say, and alpha 0x80 blends at weight 128.
    layer.pixels = {0x00FFFFFFu, 0x80FFFFFFu};
    layer.blitOver(0, 0, 2, 1, over, 0, 0);
    EXPECT_EQ(over.pixels,
              (std::vector<std::uint32_t>{0xFF0000FFu, blendArgb(0x80FFFFFFu, 0xFF0000FFu, 128)}));

    Img32 faded = make(2, 1, 0xFF000000u);
    // Drawn one column to the right, the second source pixel falls outside and is dropped instead
    // of wrapping. The first blends at opacity 128, turning black into 0x80 per channel.
    make(2, 1, 0xFFFFFFFFu).blit(faded, 1, 0, 0, 0, 2, 1, true, 128);
    EXPECT_EQ(faded.pixels, (std::vector<std::uint32_t>{0xFF000000u, 0xFF808080u}));
}

TEST(Img32, CompositeModes)
{
    Img32 layer = make(1, 1, 0x80FF0000u);
    struct Case {
        const char* name;
        // When neither flag is set, the layer's own alpha is the blend weight.
        bool opaque, merge;
        std::uint32_t out;
    };
    const Case cases[] = {
        {"opaque copies alpha too", true, false, 0x80FF0000u},
        {"merge", false, true, argbMerge(0x80FF0000u, 0xFF0000FFu)},
        {"over", false, false, blendArgb(0x80FF0000u, 0xFF0000FFu, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target for each case keeps one mode's result from feeding the next.
        Img32 dst = make(2, 2, 0xFF0000FFu);
        dst.composite(layer, 1, 1, c.opaque, c.merge);
        EXPECT_EQ(dst.pixel(1, 1), c.out);
        EXPECT_EQ(dst.pixel(0, 0), 0xFF0000FFu);
        dst.composite(layer, 2, -1, true, false); // wholly outside: nothing
        EXPECT_EQ(dst.pixel(1, 0), 0xFF0000FFu);
    }
}

TEST(Img32, DrawWithModeKeepsTheUnclampedCorner)
{
    const Img32 src = ramp(3, 3);
    Img32 dst = make(6, 6, 0);
    // The requested corner (-2, -3) belongs at (1, 1), and clipping to the source must not move
    // it. Of the requested area only source columns 0 to 1 and rows 0 to 1 exist, which makes the
    // four pixels counted below.
    dst.drawWithMode(1, 1, src, {-2, -3, 2, 2}, {0, 0, 255, 0});
    // The source's top-left pixel lands at (1 + 2, 1 + 3).
    EXPECT_EQ(dst.pixel(3, 4), src.pixel(0, 0));
    EXPECT_EQ(dst.pixel(4, 5), src.pixel(1, 1));
    EXPECT_EQ(dst.pixel(2, 4), 0u);
    int drawn = 0;
    // Counting nonzero pixels works because ramp pixels are opaque, so even the one at (0, 0) is
    // not zero.
    for (auto p : dst.pixels)
        drawn += p != 0;
    EXPECT_EQ(drawn, 4);
    // Blend at master alpha 0 draws nothing at all.
    Img32 none = make(3, 3, 0);
    none.drawWithMode(0, 0, src, {0, 0, 3, 3}, {1, 0, 0, 0});
    EXPECT_EQ(none.pixels, std::vector<std::uint32_t>(9, 0u));
}

TEST(Img32, CopyAreaReadsByFlatIndex)
{
    const Img32 src = ramp(2, 2);
    Img32 dst = make(3, 1, 0xFFFFFFFFu);
    // Row 0 from column 1 runs on into row 1, then past the pixels (reads 0).
    dst.copyArea({0, 0, 3, 1}, src, 1, 0, 0, 255);
    EXPECT_EQ(dst.pixels, (std::vector<std::uint32_t>{src.pixel(1, 0), src.pixel(0, 1), src.pixel(1, 1)}));
    // Starting at (1, 1) is flat index 3, the last pixel. Indices 4 and 5 lie past the end, and
    // their zeros are written over what the first copy left there.
    dst.copyArea({0, 0, 3, 1}, src, 1, 1, 0, 255);
    EXPECT_EQ(dst.pixels, (std::vector<std::uint32_t>{src.pixel(1, 1), 0u, 0u}));
}

TEST(Img32, StretchBlitSamplesNearest)
{
    const Img32 src = ramp(2, 2);
    Img32 dst = make(4, 4, 0);
    // Doubling the size makes each source pixel a 2 x 2 block, so target (3, 1) reads source (1,
    // 0).
    src.stretchBlit(0, 0, 2, 2, dst, 0, 0, 4, 4, false, 255);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), src.pixel(x / 2, y / 2)) << x << "," << y;
    // A one-pixel destination samples the middle: (2 * 0 + 3 - 1) / 2 = 1 of three columns.
    const Img32 wide = ramp(3, 1);
    Img32 one = make(1, 1, 0);
    wide.stretchBlit(0, 0, 3, 1, one, 0, 0, 1, 1, false, 255);
    EXPECT_EQ(one.pixel(0, 0), wide.pixel(1, 0));
    // With blend and opacity below 255 a transparent source pixel weighs too little to draw.
    Img32 keep = make(1, 1, 0xFF000000u);
    make(1, 1, 0x00FFFFFFu).stretchBlit(0, 0, 1, 1, keep, 0, 0, 1, 1, true, 200);
    EXPECT_EQ(keep.pixel(0, 0), 0xFF000000u);
}

TEST(Img32, ModulateStretchDarkensVisiblePixels)
{
    // One mask pixel is stretched over the whole target. Alpha is multiplied too: 255 * 255 >> 8 =
    // 254 gives the 0xFE, and 255 * 128 >> 8 = 127 gives the 0x7F.
    Img32 mask = make(1, 1, 0xFF808080u);
    Img32 dst = make(2, 2, 0xFFFFFFFFu);
    dst.pixel(1, 1) = 0x00FFFFFFu; // transparent stays
    mask.modulateStretch(dst, 0, 0, 2, 2);
    EXPECT_EQ(dst.pixel(0, 0), 0xFE7F7F7Fu);
    EXPECT_EQ(dst.pixel(1, 1), 0x00FFFFFFu);
}

TEST(Img32, ForceOpaqueAndKeyOut)
{
    Img32 img = make(3, 1, 0);
    // The first two pixels match the key in colour but not in alpha, which shows that alpha is
    // ignored in the comparison. A match only loses its alpha, and any other pixel becomes opaque.
    img.pixels = {0x00FFFF00u, 0x7FFFFF00u, 0x12345678u};
    img.keyOut(0xFFFFFF00u);
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0x00FFFF00u, 0x00FFFF00u, 0xFF345678u}));
    // The keyed pixels kept their colour, so forcing them opaque brings the key colour back; doing
    // this after keying undoes it.
    img.forceOpaque();
    EXPECT_EQ(img.pixels, (std::vector<std::uint32_t>{0xFFFFFF00u, 0xFFFFFF00u, 0xFF345678u}));
}

} // namespace
