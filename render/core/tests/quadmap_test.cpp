// Projective quad mapping and the warp drawn through it: matrices against their corners, the
// degenerate cases, the weight table and the warp's inside, edge-band and refused pixels.
#include "render/core/argb.h"
#include "render/core/quadmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Packs the four destination corners from x, y pairs. Corner i pairs with the source rectangle's
// corners in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1), so a list in another order
// describes a flipped or crossed quad. The matrices are not worked out here: a test calls solve
// itself or leaves that to warpQuad.
QuadMap makeQuad(float sx0, float sy0, float sx1, float sy1, std::array<float, 8> corners)
{
    QuadMap q;
    q.srcX0 = sx0;
    q.srcY0 = sy0;
    q.srcX1 = sx1;
    q.srcY1 = sy1;
    for (int i = 0; i < 4; ++i) {
        q.dstX[i] = corners[static_cast<std::size_t>(2 * i)];
        q.dstY[i] = corners[static_cast<std::size_t>(2 * i + 1)];
    }
    return q;
}

// (x, y) through a matrix, divided by w.
std::pair<double, double> mapPoint(const Matrix3& m, double x, double y)
{
    // Points are row vectors here: row 2 of the matrix holds the translation and column 2 the
    // perspective terms. Swapping the indices would test the transposed matrix.
    const double X = x * m.m[0][0] + y * m.m[1][0] + m.m[2][0];
    const double Y = x * m.m[0][1] + y * m.m[1][1] + m.m[2][1];
    const double W = x * m.m[0][2] + y * m.m[1][2] + m.m[2][2];
    return {X / W, Y / W};
}

// Compares entry by entry without bringing the two to a common scale. Matrices that differ by a
// factor map points alike yet fail here, so the tests also pin the scale that solve and invert
// leave.
void expectMatrixNear(const Matrix3& a, const Matrix3& b, float tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "entry " << i << j;
}

Img32 make(int w, int h, std::uint32_t fill)
{
    Img32 i;
    i.setSize(w, h, fill);
    return i;
}

} // namespace

TEST(QuadMap, DestinationEqualToSourceGivesIdentity)
{
    QuadMap q = makeQuad(10, 20, 110, 70, {10, 20, 110, 20, 110, 70, 10, 70});
    q.solve();
    EXPECT_TRUE(q.valid);
    expectMatrixNear(q.forward, Matrix3::identity(), 1e-5f);
    expectMatrixNear(q.inverse, Matrix3::identity(), 1e-5f);
}

TEST(QuadMap, RandomConvexQuadsMapCornersBothWays)
{
    std::mt19937 rng(31);
    // The jitter is a fraction of the box side, so two neighbouring corners moved towards each
    // other still keep at least 0.4 of that side between them.
    std::uniform_real_distribution<float> pos(0, 200), size(20, 400), jitter(-0.3f, 0.3f);
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        const float sx0 = pos(rng), sy0 = pos(rng);
        const float sx1 = sx0 + size(rng), sy1 = sy0 + size(rng);
        const float bx = pos(rng), by = pos(rng), bw = size(rng), bh = size(rng);
        // Corners of a box each moved by under a third of its size stay convex.
        std::array<float, 8> c = {bx, by, bx + bw, by, bx + bw, by + bh, bx, by + bh};
        // Even entries are x and scale with the box width, odd entries are y and scale with its
        // height.
        for (int i = 0; i < 8; ++i)
            c[static_cast<std::size_t>(i)] += jitter(rng) * (i % 2 ? bh : bw);
        QuadMap q = makeQuad(sx0, sy0, sx1, sy1, c);
        q.solve();
        const float sxs[4] = {sx0, sx1, sx1, sx0}, sys[4] = {sy0, sy0, sy1, sy1};
        for (int i = 0; i < 4; ++i) {
            const auto [x, y] = mapPoint(q.forward, sxs[i], sys[i]);
            EXPECT_NEAR(x, q.dstX[i], 1e-3);
            EXPECT_NEAR(y, q.dstY[i], 1e-3);
            // The inverse gets the exact destination corner, not the point just computed, so an
            // error in the forward matrix cannot cancel one in the inverse.
            const auto [u, v] = mapPoint(q.inverse, q.dstX[i], q.dstY[i]);
            EXPECT_NEAR(u, sxs[i], 1e-3);
            EXPECT_NEAR(v, sys[i], 1e-3);
        }
    }
}

TEST(QuadMap, ParallelogramIsAffine)
{
    // The top side runs from 10 to 70 and the bottom from 30 to 90, both 60 long, so opposite
    // sides match and no perspective is needed. The zeros and the 1 in column 2 are therefore
    // compared exactly.
    QuadMap q = makeQuad(0, 0, 50, 30, {10, 5, 70, 5, 90, 45, 30, 45});
    q.solve();
    EXPECT_EQ(q.forward.m[0][2], 0.0f);
    EXPECT_EQ(q.forward.m[1][2], 0.0f);
    EXPECT_EQ(q.forward.m[2][2], 1.0f);
    const auto [x, y] = mapPoint(q.forward, 50, 30);
    EXPECT_NEAR(x, 90, 1e-4);
    EXPECT_NEAR(y, 45, 1e-4);
}

TEST(QuadMap, CollinearCornersGiveZeroForwardAndIdentityInverse)
{
    // The last three corners all lie on y = 0, so no projective map takes the rectangle onto them.
    QuadMap q = makeQuad(0, 0, 10, 10, {0, 5, 10, 0, 20, 0, 30, 0});
    q.solve();
    EXPECT_EQ(q.forward, Matrix3{});
    EXPECT_EQ(q.inverse, Matrix3::identity());
}

TEST(Matrix3, InvertRefusesATinyDeterminantAndInvertsOthers)
{
    Matrix3 tiny = Matrix3::identity();
    // With m[2][0] off the diagonal, the determinant is the product of the diagonal, 0.000005. The
    // 3 is there to show that a refused inversion resets the whole matrix to identity instead of
    // leaving the old entries.
    tiny.m[0][0] = 0.000005f;
    tiny.m[2][0] = 3;
    tiny.invert();
    EXPECT_EQ(tiny, Matrix3::identity());

    Matrix3 a;
    // The determinant is about 5.5, far from the refusal limit, and the third column is not that
    // of an affine matrix, so the general inverse is exercised.
    const float v[3][3] = {{2, 1, 0.001f}, {0.5f, 3, 0.002f}, {7, -4, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.m[i][j] = v[i][j];
    Matrix3 inv = a;
    inv.invert();
    Matrix3 product;
    inv.mapPoints(a.m, product.m);
    expectMatrixNear(product, Matrix3::identity(), 1e-5f);
}

TEST(WarpQuad, WeightTable)
{
    // The ends stay fixed at 0 and 255 while the middle is lifted, 128 becoming 157, so these
    // weights are not plain linear ones. The address check holds the function to one shared table
    // for all calls.
    const auto& w = warpWeights();
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 5);
    EXPECT_EQ(w[128], 157);
    EXPECT_EQ(w[255], 255);
    EXPECT_EQ(&w, &warpWeights());
}

TEST(WarpQuad, IdentityCopiesAFlatInteriorAndLeavesOutsideAlone)
{
    const Img32 src = make(20, 10, 0xFF336699u);
    Img32 dst = make(30, 20, 0x12345678u);
    // The quad is passed unsolved. The check on valid after the call shows that warpQuad solves it
    // and records that in the caller's object.
    QuadMap q = makeQuad(0, 0, 20, 10, {0, 0, 20, 0, 20, 10, 0, 10});
    warpQuad(dst, src, q);
    EXPECT_TRUE(q.valid);
    // The loops keep off the outer rows and columns, where the edge band applies. Inside, the
    // neighbours that are blended share one colour, so the result must be exact whatever the
    // weights.
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 18; ++x)
            ASSERT_EQ(dst.pixel(x, y), 0xFF336699u) << x << "," << y;
    // Beyond the destination window (x up to round(20.5) = 20, y up to 10).
    EXPECT_EQ(dst.pixel(25, 5), 0x12345678u);
    EXPECT_EQ(dst.pixel(5, 15), 0x12345678u);
}

TEST(WarpQuad, LeftColumnTakesTheEdgeBand)
{
    Img32 src = make(8, 8, 0xFF000000u);
    // Columns 0 and 1 differ so that the weights show in the result. With a flat source the edge
    // band and the bilinear path would look the same.
    for (int y = 0; y < 8; ++y) {
        src.pixel(0, y) = 0xFF2040F0u;
        src.pixel(1, y) = 0xFF80C010u;
    }
    Img32 dst = make(8, 8, 0);
    QuadMap q = makeQuad(0, 0, 8, 8, {0, 0, 8, 0, 8, 8, 0, 8});
    warpQuad(dst, src, q);
    // fx = fy = 0: the unremapped edge weights, not the bilinear path's table.
    const std::uint32_t top = blendArgb(0xFF2040F0u, 0xFF80C010u, 255);
    EXPECT_EQ(dst.pixel(0, 3), top);
    // Proves that the two formulas differ for these colours. Without it the check above could pass
    // on the wrong path.
    EXPECT_NE(dst.pixel(0, 3), bilinearArgb(255, 255, 0xFF2040F0u, 0xFF80C010u, 0xFF2040F0u, 0xFF80C010u));

    // Half a pixel to the right the left column's pixel reads half of transparent black.
    const Img32 white = make(8, 8, 0xFFFFFFFFu);
    Img32 shifted = make(9, 8, 0x11111111u);
    // Destination column 0 now maps to source x = -0.5, halfway between outside and the white
    // column 0, which gives 0x80 in each channel, alpha included. Nothing of the 0x11 fill
    // remains, so the pixel is replaced, not blended over. Column 4 maps to 3.5, between two white
    // columns.
    QuadMap half = makeQuad(0, 0, 8, 8, {0.5f, 0, 8.5f, 0, 8.5f, 8, 0.5f, 8});
    warpQuad(shifted, white, half);
    EXPECT_EQ(shifted.pixel(0, 3), 0x80808080u);
    EXPECT_EQ(shifted.pixel(4, 3), 0xFFFFFFFFu);
}

TEST(WarpQuad, UnmappablePositionsLeaveThePixel)
{
    struct Case {
        const char* name;
        float value;
    };
    const Case cases[] = {
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"beyond int", 1e12f},
    };
    const Img32 src = make(8, 8, 0xFFFFFFFFu);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Img32 dst = make(8, 8, 0x01020304u);
        QuadMap q = makeQuad(0, 0, 8, 8, {0, 0, 8, 0, 8, 8, 0, 8});
        q.inverse = Matrix3::identity();
        // This entry is the x translation, so it spoils the source x of all the pixels at once.
        // The value 1e12 is finite but beyond the int range, where a plain conversion from float
        // is undefined.
        q.inverse.m[2][0] = c.value;
        // Marks the quad as solved, so that warpQuad uses the inverse set above instead of working
        // out a new one from the corners.
        q.valid = true;
        warpQuad(dst, src, q);
        for (auto p : dst.pixels)
            ASSERT_EQ(p, 0x01020304u);
    }
}

TEST(WarpQuad, IntoAWindowBufferGivesTheSamePixels)
{
    std::mt19937 rng(5);
    Img32 src = make(30, 40, 0);
    for (auto& p : src.pixels)
        p = rng();
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        std::uniform_real_distribution<float> d(-8, 60);
        // Corners range from -8 to 60 on a 50 by 45 target, so quads may hang over its sides,
        // cross themselves or fold. The source is a strip one column wide.
        QuadMap q = makeQuad(3, 0, 4, 40, {d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng)});
        Img32 whole = make(50, 45, 0);
        warpQuad(whole, src, q);
        const gr32::Rect win = warpWindow(q, 50, 45);
        Img32 part = make(win.width(), win.height(), 0);
        // The buffer holds just the window, so the call also gets the window's origin and the full
        // target size. Both must match those given to warpWindow, or the pixels land shifted or
        // clipped differently.
        warpQuadInto(part, win.left, win.top, 50, 45, src, q);
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 50; ++x) {
                // The window is half open: right and bottom are already outside. Pixels beyond it
                // must still hold the 0 fill in the whole image, which shows that the window
                // misses nothing the full warp draws.
                const bool inside = x >= win.left && x < win.right && y >= win.top && y < win.bottom;
                ASSERT_EQ(whole.pixel(x, y), inside ? part.pixel(x - win.left, y - win.top) : 0u)
                    << x << "," << y;
            }
    }
}
