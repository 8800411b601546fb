// Stretched transfer: refusals, clipping, and small expected pictures for each filter, with the
// kernel outputs worked by hand from the weight lists (weights multiply to 65536).
#include "render/core/argb.h"
#include "render/core/img32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Img32 make(int w, int h, std::uint32_t fill)
{
    Img32 i;
    i.setSize(w, h, fill);
    return i;
}

// Each pixel tells its own position, with blue 16 times the column and green 16 times the row, so
// a misplaced sample shows as a wrong colour. Keep both sides at 16 or less, or the values spill
// into the next channel.
Img32 ramp(int w, int h)
{
    Img32 i = make(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            i.pixel(x, y) =
                0xFF000000u | static_cast<std::uint32_t>(y * 16) << 8 | static_cast<std::uint32_t>(x * 16);
    return i;
}

std::vector<int> blueRow(const Img32& img, int y)
{
    std::vector<int> out;
    for (int x = 0; x < img.width; ++x)
        out.push_back(static_cast<int>(img.pixel(x, y) & 0xFF));
    return out;
}

// Stretches the whole source over the whole destination, so the two sizes alone decide between
// copying, enlarging and shrinking. The clip is a local covering the destination, and its
// rewritten value is dropped.
bool draw(Img32& dst, const Img32& src, int filter, int drawMode = 0, int masterAlpha = 255,
          const PixelCombiner& combiner = {}, int combineMode = 0)
{
    gr32::Rect clip{0, 0, dst.width, dst.height};
    return dst.transfer({0, 0, dst.width, dst.height}, clip, src, {0, 0, src.width, src.height}, filter,
                        drawMode, combineMode, masterAlpha, combiner);
}

TEST(Transfer, RefusedCombinationsDrawNothing)
{
    const PixelCombiner store = [](std::uint32_t s, std::uint32_t& d) { d = s; };
    struct Case {
        const char* name;
        int filter, drawMode, combineMode;
        bool combiner;
        bool accepted;
    };
    // Each refused row breaks one condition only: the filter range, a combiner on a filter other
    // than 2, or a blend with a non-zero combine mode and no combiner.
    const Case cases[] = {
        {"filter 7", 7, 0, 0, false, false},
        {"filter -1", -1, 0, 0, false, false},
        {"combiner with filter 0", 0, 1, 0, true, false},
        {"combiner with filter 3", 3, 2, 0, true, false},
        {"merge without combiner", 2, 1, 1, false, false},
        {"modulate on filter 4", 4, 1, 2, false, false},
        {"modulate through a filter-2 combiner", 2, 1, 2, true, true},
        {"custom through a filter-2 combiner", 2, 2, 0, true, true},
        {"merge combine ignored when not blending", 5, 0, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Img32 dst = make(4, 4, 0x11111111u);
        EXPECT_EQ(draw(dst, make(2, 2, 0xFFFFFFFFu), c.filter, c.drawMode, 255,
                       c.combiner ? store : PixelCombiner{}, c.combineMode),
                  c.accepted);
        // The source is white and every accepted case overwrites the first pixel, so the old fill
        // must survive exactly when the draw is refused.
        EXPECT_EQ(dst.pixels[0] == 0x11111111u, !c.accepted);
    }
}

TEST(Transfer, NothingToDrawStillSucceeds)
{
    Img32 dst = make(4, 4, 7);
    const Img32 src = make(2, 2, 0xFFFFFFFFu);
    gr32::Rect clip{0, 0, 4, 4};
    // A source rectangle reaching past the image is not cut down to the overlap: right 3 against
    // width 2 skips the whole draw and still returns true.
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, clip, src, {1, 1, 3, 3}, 2, 0, 0, 255)); // outside the source
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, clip, src, {1, 1, 1, 2}, 2, 0, 0, 255)); // empty
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, clip, src, {0, 0, 2, 2}, 2, 1, 0, 0));   // blend at 0
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, clip, Img32{}, {0, 0, 2, 2}, 2, 0, 0, 255));
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(16, 7u));
    gr32::Rect outside{5, 5, 9, 9};
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, outside, src, {0, 0, 2, 2}, 0, 0, 0, 255));
    EXPECT_EQ(outside, (gr32::Rect{}));
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(16, 7u));
}

TEST(Transfer, ClipIsRewrittenAndRespected)
{
    const Img32 src = ramp(2, 2);
    Img32 dst = make(4, 4, 0);
    gr32::Rect clip{-5, 1, 3, 9};
    EXPECT_TRUE(dst.transfer({0, 0, 4, 4}, clip, src, {0, 0, 2, 2}, 0, 0, 0, 255));
    EXPECT_EQ(clip, (gr32::Rect{0, 1, 3, 4}));
    // Sampling is measured from the destination rectangle, not from the clip: the first drawn row,
    // y = 1, still reads source row 0, and y = 2 moves on to row 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), (y >= 1 && x < 3) ? src.pixel(x / 2, y / 2) : 0u) << x << "," << y;
}

TEST(Transfer, SameSizeCopiesWithoutTheCombiner)
{
    int calls = 0;
    const PixelCombiner count = [&calls](std::uint32_t, std::uint32_t&) { ++calls; };
    const Img32 src = ramp(3, 2);
    Img32 dst = make(3, 2, 0);
    // Equal sizes branch off to a plain copy before a filter is chosen, and the combiner is not
    // passed along, so the counter stays at zero even in draw mode 2.
    EXPECT_TRUE(draw(dst, src, 2, 2, 255, count));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dst, src);
}

TEST(Transfer, NearestRepeatsPixels)
{
    const Img32 src = ramp(2, 2);
    Img32 dst = make(4, 4, 0);
    ASSERT_TRUE(draw(dst, src, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), src.pixel(x / 2, y / 2));
    Img32 half = make(2, 1, 0);
    ASSERT_TRUE(draw(half, ramp(4, 1), 0));
    EXPECT_EQ(blueRow(half, 0), (std::vector<int>{0, 32}));
    // Blending an opaque picture at 255 is identical to copying it.
    Img32 blended = make(4, 4, 0xFF123456u);
    ASSERT_TRUE(draw(blended, src, 0, 1, 255));
    EXPECT_EQ(blended, dst);
}

TEST(Transfer, FastFilterAveragesBlocks)
{
    Img32 src = make(4, 4, 0);
    // The values run row by row, so the first 2 by 2 block takes entries 0, 1, 4 and 5, which are
    // 0, 1, 2 and 4.
    const std::uint32_t values[16] = {0, 1, 10, 20, 2, 4, 30, 40, 100, 101, 7, 7, 103, 103, 8, 9};
    for (int i = 0; i < 16; ++i)
        src.pixels[i] = 0xFF000000u | values[i];
    Img32 dst = make(2, 2, 0);
    ASSERT_TRUE(draw(dst, src, 1));
    // Truncated means, f = 16777216 / 4: (0+1+2+4)/4 = 1, (10+20+30+40)/4 = 25, 407/4 = 101, 31/4 = 7.
    EXPECT_EQ(dst.pixels, (std::vector<std::uint32_t>{0xFF000001u, 0xFF000019u, 0xFF000065u, 0xFF000007u}));
}

TEST(Transfer, FastFilterSumsLongBlockRowsExactly)
{
    // 512 white pixels per block row would wrap a 16-bit lane (130560 > 65535); with f = 16384
    // the average is exactly white.
    const Img32 src = make(512, 2, 0xFFFFFFFFu);
    Img32 dst = make(1, 1, 0);
    ASSERT_TRUE(draw(dst, src, 1));
    EXPECT_EQ(dst.pixel(0, 0), 0xFFFFFFFFu);
}

TEST(Transfer, EnlargeOneEdgeWithEachFilter)
{
    // A black-to-blue pair of pixels stretched to four. Filter 1 and 2 take the bilinear path
    // (linear weights 256/192/64/0); a one-row source makes filter 2 use the linear kernel, whose
    // lists give the same row; the others are the kernel lists of the weights test.
    Img32 pair = make(2, 1, 0xFF000000u);
    pair.pixels[1] = 0xFF0000FFu;
    // Two equal rows, because the bilinear path needs at least two source pixels in each
    // direction. The destination is then four rows high so that the height grows as well.
    Img32 tall = make(2, 2, 0xFF000000u);
    tall.pixels[1] = tall.pixels[3] = 0xFF0000FFu;
    struct Case {
        const char* name;
        int filter;
        const Img32* src;
        int dstH;
        std::vector<int> row;
    };
    // In the linear rows a weight of 64 in 256 gives 255 * 64 / 256 = 63.75, stored as 63, and 192
    // gives 191.25, stored as 191.
    const Case cases[] = {
        {"nearest", 0, &pair, 1, {0, 0, 255, 255}},
        {"fast", 1, &tall, 4, {0, 63, 191, 255}},
        {"linear, bilinear path", 2, &tall, 4, {0, 63, 191, 255}},
        {"linear, kernel path", 2, &pair, 1, {0, 63, 191, 255}},
        {"cosine", 3, &pair, 1, {0, 36, 218, 255}},
        {"spline", 4, &pair, 1, {17, 81, 174, 237}},
        {"lanczos, clamped", 5, &pair, 1, {0, 53, 201, 255}},
        {"mitchell, clamped", 6, &pair, 1, {0, 61, 193, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Img32 dst = make(4, c.dstH, 0);
        ASSERT_TRUE(draw(dst, *c.src, c.filter));
        for (int y = 0; y < c.dstH; ++y)
            EXPECT_EQ(blueRow(dst, y), c.row);
        for (auto p : dst.pixels)
            EXPECT_EQ(p & 0xFFFFFF00u, 0xFF000000u);
    }
}

TEST(Transfer, RingingKernelsStayInRange)
{
    Img32 edge = make(4, 4, 0xFF000000u);
    for (int y = 0; y < 4; ++y)
        edge.pixel(2, y) = edge.pixel(3, y) = 0xFFFFFFFFu;
    for (int filter : {5, 6}) {
        SCOPED_TRACE(filter);
        Img32 dst = make(16, 3, 0);
        // The edge lies between columns 7 and 8 of 16, so the six outer columns on each side may
        // ripple but must stay near black or white. A wrapped undershoot would read close to 255
        // and fail.
        ASSERT_TRUE(draw(dst, edge, filter));
        // Undershoot clamps to 0 and overshoot to 255 instead of wrapping to the other end.
        const auto row = blueRow(dst, 1);
        for (int i = 0; i < 6; ++i) {
            EXPECT_LT(row[i], 32) << i;
            EXPECT_GT(row[15 - i], 223) << i;
        }
        for (auto p : dst.pixels)
            EXPECT_EQ(p >> 24, 255u);
    }
}

TEST(Transfer, ShrinkWithKernelsKeepsFlatColours)
{
    for (int filter = 2; filter <= 6; ++filter) {
        SCOPED_TRACE(filter);
        Img32 dst = make(3, 2, 0);
        // Ten columns into three and seven rows into two give uneven weight lists. A flat colour
        // survives only if each list sums to exactly 256: at 255, blue 0xC0 would become 192 * 255
        // / 256 = 191.
        ASSERT_TRUE(draw(dst, make(10, 7, 0xFF4080C0u), filter));
        EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(6, 0xFF4080C0u));
    }
}

TEST(Transfer, BlendAtFullMasterAlphaIsWithinOneOfOpaque)
{
    const Img32 src = ramp(3, 3);
    Img32 opaque = make(7, 7, 0xFF000000u), blended = make(7, 7, 0xFF000000u);
    ASSERT_TRUE(draw(opaque, src, 2));
    ASSERT_TRUE(draw(blended, src, 2, 1, 255));
    // Blending an opaque pixel uses weight 255 instead of a straight store, so rounding may move a
    // channel by one; alpha is compared too.
    for (std::size_t i = 0; i < opaque.pixels.size(); ++i)
        for (int s = 0; s < 32; s += 8) {
            const int a = static_cast<int>((opaque.pixels[i] >> s) & 0xFF);
            const int b = static_cast<int>((blended.pixels[i] >> s) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1);
        }
}

TEST(Transfer, CombinerSeesEveryPixelOfAFilterTwoStretch)
{
    int calls = 0;
    const PixelCombiner count = [&calls](std::uint32_t s, std::uint32_t& d) {
        ++calls;
        d = s;
    };
    Img32 dst = make(5, 4, 0);
    ASSERT_TRUE(draw(dst, ramp(2, 2), 2, 2, 255, count));
    EXPECT_EQ(calls, 20);
}

TEST(StretchDraw, SameSizeAppliesTheWholeMode)
{
    const Img32 src = make(2, 2, 0xFFFF0000u);
    Img32 dst = make(2, 2, 0xFF102030u);
    // Equal sizes hand the complete mode to drawWithMode, so the source's luminance lands in
    // alpha, 0x3C here, while the destination keeps its colour 0x102030.
    gr32c::stretchDraw(dst, {0, 0, 2, 2}, src, {2, 0, 255, 1}, 6); // luminance to alpha, filter ignored
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(4, 0x3C102030u));
}

TEST(StretchDraw, ModulateThroughFilterTwo)
{
    Img32 dst = make(4, 4, 0xFFFFFFFFu);
    gr32c::stretchDraw(dst, {0, 0, 4, 4}, make(2, 2, 0xFF808080u), {1, 2, 255, 0}, 2);
    // A flat source stays flat when stretched, so each result is a single argbModulate with the
    // destination as first argument, the same order as the combiner uses.
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(16, argbModulate(0xFFFFFFFFu, 0xFF808080u)));
}

TEST(StretchDraw, UnsupportedCombinationsReportOnce)
{
    const Img32 src = make(2, 2, 0xFFFFFFFFu);
    Img32 dst = make(4, 4, 0);
    // The once-only flags live for the whole process, so this test must be the first to trigger
    // either message. Each refusal is called twice to show that the second stays silent.
    testing::internal::CaptureStderr();
    gr32c::stretchDraw(dst, {0, 0, 4, 4}, src, {1, 1, 255, 0}, 2);
    gr32c::stretchDraw(dst, {0, 0, 4, 4}, src, {1, 1, 255, 0}, 2);
    gr32c::stretchDraw(dst, {0, 0, 4, 4}, src, {0, 0, 255, 0}, 9);
    gr32c::stretchDraw(dst, {0, 0, 4, 4}, src, {0, 0, 255, 0}, 9);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[gr32] stretched draw with combine 1 not reproduced\n"
                   "[gr32] stretched draw (filter 9, draw mode 0) not reproduced\n");
    EXPECT_EQ(dst.pixels, std::vector<std::uint32_t>(16, 0u));
}

} // namespace
