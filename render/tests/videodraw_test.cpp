// Video monitors: the M1 frame scaled with each filter under its overlay and turned when
// portrait, and the MPU4 frame stretched or keystoned.
#include "render/tests/testbmp.h"
#include "render/videodraw.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The fixed seed gives the same frame on every run, and the alpha is forced to 0xFF so that a
// drawn pixel can be compared with its source directly.
std::vector<std::uint32_t> noiseFrame(int w, int h, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (auto& p : px)
        p = rng() | 0xFF000000u;
    return px;
}

tamb::LayoutVideoScreen screen(int w, int h, int quality = 0, int vertical = 0)
{
    tamb::LayoutVideoScreen e;
    e.width = w;
    e.height = h;
    e.quality = quality;
    e.vertical = vertical;
    return e;
}

} // namespace

TEST(M1Video, FilterFromTagOne)
{
    // Tags 1 and 2 pass through as the filter, while 3, 5 and -1 fall back to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}, {-1, 0}};
    for (const auto& [tag, filter] : cases) {
        SCOPED_TRACE(tag);
        M1VideoDraw v;
        EXPECT_TRUE(v.setup(screen(64, 30, tag)));
        EXPECT_EQ(v.filter, filter);
        EXPECT_EQ(v.output.pixels.size(), 64u * 30u);
        if (filter == 0)
            EXPECT_EQ(v.output.pixels, solid(64, 30, 0xFF000000u).pixels);
    }
}

TEST(M1Video, FullSizePixelForPixelAndHalfSizeMeans)
{
    const auto px = noiseFrame(640, 300, 1);
    M1VideoDraw full;
    ASSERT_TRUE(full.setup(screen(640, 300, 5)));
    EXPECT_TRUE(full.copyFrame(px.data(), px.size(), 1));
    EXPECT_EQ(full.output.pixels, px);
    // Frame number 1 was just copied, so the same number is turned away. The next call has a new
    // number but is one pixel short; it is rejected before the number is stored, so lastFrame
    // stays 1.
    EXPECT_FALSE(full.copyFrame(px.data(), px.size(), 1));
    EXPECT_FALSE(full.copyFrame(px.data(), px.size() - 1, 2));
    EXPECT_EQ(full.lastFrame, 1);

    M1VideoDraw half;
    ASSERT_TRUE(half.setup(screen(320, 150, 1)));
    ASSERT_TRUE(half.copyFrame(px.data(), px.size(), 7));
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 320; ++x) {
            // Each half-size pixel is the mean of a 2 x 2 block, taken per channel with the
            // fraction dropped: 255, 255, 255 and 254 sum to 1019 and give 254. For k = 3 the
            // source is row 2y + 1, column 2x + 1.
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                unsigned sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += px[static_cast<std::size_t>(2 * y + k / 2) * 640 + 2 * x + k % 2] >> shift & 0xFF;
                expected |= (sum / 4) << shift;
            }
            ASSERT_EQ(half.output.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(M1Video, SmallOverlayCoversTheTopLeftOnly)
{
    Img32 over = solid(10, 5, 0xFF0000FFu);
    // One clear pixel in an otherwise opaque overlay shows that the merge follows the overlay's
    // alpha, as the frame must still be seen there.
    over.pixel(0, 0) = 0x00000000u;
    tamb::LayoutVideoScreen e = screen(640, 300);
    e.picture = bmpBytes(over);
    M1VideoDraw v;
    ASSERT_TRUE(v.setup(e));
    const auto px = noiseFrame(640, 300, 2);
    // Frame number 0 counts as new because setup leaves lastFrame at -1.
    ASSERT_TRUE(v.copyFrame(px.data(), px.size(), 0));
    EXPECT_EQ(v.output.pixel(0, 0), px[0]);
    EXPECT_EQ(v.output.pixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(v.output.pixel(9, 4), 0xFF0000FFu);
    EXPECT_EQ(v.output.pixel(10, 4), px[4 * 640 + 10]);
    EXPECT_EQ(v.output.pixel(9, 5), px[5 * 640 + 9]);
}

TEST(M1Video, PortraitTurnsClockwise)
{
    M1VideoDraw v;
    // The component has the size of the turned frame, so output can be checked pixel for pixel
    // without scaling.
    ASSERT_TRUE(v.setup(screen(300, 640, 0, 1)));
    EXPECT_EQ(v.frame.width, 300);
    EXPECT_EQ(v.frame.height, 640);
    std::vector<std::uint32_t> px(640 * 300, 0xFF000000u);
    px[0] = 0xFFFF0000u;
    px[639] = 0xFF00FF00u;
    ASSERT_TRUE(v.copyFrame(px.data(), px.size(), 3));
    // The board's top-left pixel goes to column 300 - 1 - 0 = 299 of row 0. The end of its top
    // row, px[639], goes down the same column to row 639.
    EXPECT_EQ(v.frame.pixel(299, 0), 0xFFFF0000u);
    EXPECT_EQ(v.output.pixel(299, 0), 0xFFFF0000u);
    EXPECT_EQ(v.output.pixel(299, 639), 0xFF00FF00u);
    EXPECT_EQ(v.output.pixel(0, 0), 0xFF000000u);
}

TEST(M1Video, SizesBeyondDrawingAreRefused)
{
    M1VideoDraw v;
    EXPECT_FALSE(v.setup(screen(100000, 100000)));
    EXPECT_TRUE(v.output.isEmpty());
    EXPECT_TRUE(v.output.pixels.empty());
    M1VideoDraw negative;
    // A width of -5 counts as 0, so setup succeeds with an empty output. copyFrame still returns
    // true, since it stores the frame before render finds nothing to draw on.
    EXPECT_TRUE(negative.setup(screen(-5, 20)));
    EXPECT_TRUE(negative.output.isEmpty());
    const auto px = noiseFrame(640, 300, 3);
    EXPECT_TRUE(negative.copyFrame(px.data(), px.size(), 1));
    EXPECT_TRUE(negative.output.pixels.empty());
}

TEST(Mpu4Video, WithoutSkewTheFrameIsStretched)
{
    Mpu4VideoDraw v;
    ASSERT_TRUE(v.setup(252, 148, 0, 0));
    EXPECT_FALSE(v.warp);
    EXPECT_EQ(v.image.pixels, solid(252, 148, 0).pixels);
    Img32 frame;
    frame.width = 504;
    frame.height = 296;
    frame.pixels = noiseFrame(504, 296, 4);
    // The noise is opaque, so this mask leaves every pixel with alpha 0x80. Blending onto the
    // cleared image would change that value; a plain copy would not.
    for (auto& p : frame.pixels)
        p &= 0x80FFFFFFu;
    const Img32 before = frame;
    v.draw(frame);
    EXPECT_EQ(frame, before);
    Img32 expected = solid(252, 148, 0);
    gr32::Rect clip{0, 0, 252, 148};
    // This repeats the call draw makes, with filter 2, so the test pins the choice of filter and
    // rectangles and not the resampling itself.
    expected.transfer({0, 0, 252, 148}, clip, frame, {0, 0, 504, 296}, 2, 0, 0, 255);
    EXPECT_EQ(v.image, expected);
    // Drawn opaque: the frame's own alpha is kept.
    EXPECT_EQ(v.image.pixel(100, 70) >> 24, 0x80u);
}

TEST(Mpu4Video, LeftSkewMovesTheTopLeftCorner)
{
    Mpu4VideoDraw v;
    ASSERT_TRUE(v.setup(504, 296, 20, 0));
    EXPECT_TRUE(v.warp);
    Img32 frame = solid(504, 296, 0xFFFFFFFFu);
    // setFrame takes its frame by value, so the border is cleared in a copy and the caller's
    // pixels stay opaque.
    v.setFrame(frame);
    EXPECT_EQ(frame.pixel(0, 0), 0xFFFFFFFFu);
    const auto alpha = [&](int x, int y) { return v.image.pixel(x, y) >> 24; };
    // Top row: nothing left of the moved corner, picture to its right.
    EXPECT_EQ(alpha(10, 1), 0u);
    // The left edge runs from (20, 0) to (0, 296). At row 1 it is still at about x = 19.9, so
    // column 19 lies outside the picture.
    EXPECT_EQ(alpha(19, 1), 0u);
    EXPECT_GT(alpha(40, 2), 0u);
    // Bottom edge: the full width.
    EXPECT_GT(alpha(2, 293), 0u);
    EXPECT_GT(alpha(501, 293), 0u);
    // Halfway down the left edge sits halfway to the corner.
    EXPECT_EQ(alpha(5, 148), 0u);
    // At row 148 the edge is at x = 20 - 10 = 10, between the two columns tested.
    EXPECT_GT(alpha(14, 148), 0u);
    EXPECT_EQ(v.image.pixel(250, 150), 0xFFFFFFFFu);

    // The frame handed by reference loses its border alpha.
    Img32 edged = solid(504, 296, 0xFFFFFFFFu);
    v.draw(edged);
    // Only the alpha is cleared and the colour bits stay. The border is one pixel wide, so (1, 1)
    // is untouched.
    EXPECT_EQ(edged.pixel(0, 100), 0x00FFFFFFu);
    EXPECT_EQ(edged.pixel(503, 295), 0x00FFFFFFu);
    EXPECT_EQ(edged.pixel(1, 1), 0xFFFFFFFFu);
}

TEST(Mpu4Video, EmptyOrOversizedDrawsNothing)
{
    Mpu4VideoDraw v;
    // The skew turns the warp on, but the width is clamped to 0, so draw returns at its
    // empty-image check before it reaches the warp.
    EXPECT_TRUE(v.setup(-4, 100, 3, 0));
    Img32 frame = solid(504, 296, 0xFFFFFFFFu);
    v.draw(frame);
    EXPECT_TRUE(v.image.pixels.empty());
    EXPECT_FALSE(v.setup(1 << 20, 1 << 20, 0, 0));
    EXPECT_TRUE(v.image.pixels.empty());
    ASSERT_TRUE(v.setup(50, 50, 5, 5));
    // An empty frame must leave the image as setup filled it, with zeros.
    Img32 none;
    v.draw(none);
    EXPECT_EQ(v.image.pixels, solid(50, 50, 0).pixels);
}
