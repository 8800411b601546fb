// The disc reel editor's primitives: rounding, checked division, matrix inverse, the fixed-point
// rotation, the quadrilateral mapping, the pie fill and the checked rectangle draw.
#include "editors/disc/discimage.h"
#include "editors/disc/tests/discraised.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tooldisc;

namespace {

// Checks the editor's drawing primitives one at a time, without a window. The arithmetic and
// matrix tests compare plain numbers, while the drawing tests build small pictures with this
// helper, run a routine and compare single pixels. Source pixels often carry their own position as
// their colour, so a wrong sample shows up as a wrong value. Raised errors are caught through
// discRaised, which turns them into their message text. The helper clears the picture after sizing
// it, so each test starts from known pixels whatever setSize leaves behind.
Bitmap32 primsPicture(int w, int h, std::uint32_t fill = 0)
{
    Bitmap32 b;
    b.setSize(w, h);
    b.clear(fill);
    return b;
}

} // namespace

TEST(DiscImagePrimitives, RoundHalfEvenTable)
{
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2. The value
    // -2.7 gives -3, which tells rounding from truncation.
    const struct {
        double in;
        int out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {0.49, 0}, {0.51, 1}, {-2.7, -3}, {7.0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(DiscImagePrimitives, DivideChecked)
{
    EXPECT_FLOAT_EQ(divideChecked(3, 2), 1.5f);
    // A zero divisor gives two different messages: 0/0 and NaN/0 count as invalid operations,
    // while a nonzero number over zero is a division by zero.
    EXPECT_EQ(discRaised([] { divideChecked(0, 0); }), "Invalid floating point operation");
    EXPECT_EQ(discRaised([] { divideChecked(std::nan(""), 0); }), "Invalid floating point operation");
    EXPECT_EQ(discRaised([] { divideChecked(1, 0); }), "Floating point division by zero");
}

TEST(DiscImagePrimitives, InvertMatrix)
{
    // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0. A matrix without an
    // inverse is expected to become the identity rather than raise.
    float singular[9] = {1, 2, 0, 2, 4, 0, 0, 0, 1};
    invertMatrix(singular);
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], id[i]) << i;

    // Points are row vectors with the move in the last row: x' = 2x + 6 and y' = 4y + 8. Solving
    // back gives x = 0.5x' - 3 and y = 0.25y' - 2, the expected rows.
    float m[9] = {2, 0, 0, 0, 4, 0, 6, 8, 1}; // scale then move
    invertMatrix(m);
    const float want[9] = {0.5f, 0, 0, 0, 0.25f, 0, -3, -2, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(m[i], want[i]) << i;
}

TEST(DiscImagePrimitives, RotationAboutAPointTurnsCounterClockwise)
{
    // The steps apply in call order: the pivot moves to the origin, the turn happens there, and
    // the pivot moves back. The point (60, 50) becomes (10, 0), turns to (0, -10) and ends at (50,
    // 40), which is upwards because y grows downwards.
    AffineTransform t;
    t.translate(-50, -50);
    t.rotate(90);
    t.translate(50, 50);
    const float x = 60, y = 50;
    EXPECT_NEAR(t.matrix[0] * x + t.matrix[3] * y + t.matrix[6], 50, 1e-4);
    EXPECT_NEAR(t.matrix[1] * x + t.matrix[4] * y + t.matrix[7], 40, 1e-4);
    // Building the transform leaves it unprepared; prepare() is what sets the flag.
    EXPECT_FALSE(t.prepared);
    t.prepare();
    EXPECT_TRUE(t.prepared);
}

TEST(DiscImagePrimitives, DrawAffineQuarterTurnLandsPixelForPixel)
{
    Bitmap32 src = primsPicture(2, 2);
    src.pixel(0, 0) = 0xFF000001;
    src.pixel(1, 0) = 0xFF000002;
    src.pixel(0, 1) = 0xFF000003;
    src.pixel(1, 1) = 0xFF000004;
    // The background differs from all four source colours, so a pixel the draw misses fails the
    // comparison.
    Bitmap32 dst = primsPicture(2, 2, 0x12345678);
    AffineTransform t;
    t.source = {0, 0, 2, 2};
    // The pivot is 0.5, not 1, because positions refer to pixel indices and the middle between
    // index 0 and 1 is 0.5. Pixel (1, 0) becomes (0.5, -0.5), turns to (-0.5, -0.5) and lands on
    // (0, 0).
    t.translate(-0.5f, -0.5f);
    t.rotate(90);
    t.translate(0.5f, 0.5f);
    drawAffine(dst, src, t);
    // A quarter turn counter-clockwise: the top-right pixel goes to the top left.
    EXPECT_EQ(dst.pixel(0, 0), 0xFF000002u);
    EXPECT_EQ(dst.pixel(1, 0), 0xFF000004u);
    EXPECT_EQ(dst.pixel(0, 1), 0xFF000001u);
    EXPECT_EQ(dst.pixel(1, 1), 0xFF000003u);
}

TEST(DiscImagePrimitives, DrawAffineBlendSkipsTransparentAndWeighsByMasterAlpha)
{
    Bitmap32 src = primsPicture(4, 4, 0x00FF0000);
    src.drawMode = 1;
    src.pixel(1, 1) = 0xFFFFFFFF;
    src.masterAlpha = 127; // weight (255 * 128) >> 8 = 127
    Bitmap32 dst = primsPicture(4, 4, 0xFF000000);
    AffineTransform t;
    t.source = {0, 0, 4, 4};
    drawAffine(dst, src, t);
    EXPECT_EQ(dst.pixel(0, 0), 0xFF000000u) << "transparent source pixels leave the destination";
    // White at weight 127 over black leaves 127, or 0x7F, in the colour channels, and the opaque
    // alpha stays 0xFF.
    EXPECT_EQ(dst.pixel(1, 1), 0xFF7F7F7Fu);
}

TEST(DiscImagePrimitives, DrawProjectiveParallelogramAndQuadrilateral)
{
    Bitmap32 src = primsPicture(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x);

    // A sheared parallelogram: row y moves right by y.
    ProjectiveTransform p;
    // Corners run top left, top right, bottom right, bottom left. The bottom edge sits 4 to the
    // right over a height of 4, hence one pixel per row: row 3 covers x 3 to 6.
    p.source = {0, 0, 4, 4};
    const float px[4] = {0, 4, 8, 4}, py[4] = {0, 0, 4, 4};
    std::copy(px, px + 4, p.x);
    std::copy(py, py + 4, p.y);
    Bitmap32 dst = primsPicture(10, 5);
    drawProjective(dst, src, p);
    // These two entries are the x and y terms of the denominator. Both must be exactly zero for a
    // parallelogram, since its mapping needs no perspective divide.
    EXPECT_EQ(p.forward[2], 0.0f);
    EXPECT_EQ(p.forward[5], 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x + y, y), src.pixel(x, y)) << x << "," << y;

    // A trapezium narrowing to the top: the inverse maps its corners back onto the source's.
    ProjectiveTransform q;
    q.source = {0, 0, 4, 4};
    const float qx[4] = {1, 3, 4, 0}, qy[4] = {0, 0, 4, 4};
    std::copy(qx, qx + 4, q.x);
    std::copy(qy, qy + 4, q.y);
    // Prepared by hand here because the matrix is read before anything is drawn.
    q.prepare();
    EXPECT_NE(q.forward[2] + q.forward[5], 0.0f) << "a true projective denominator";
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int k = 0; k < 4; ++k) {
        const float* f = q.forward;
        // The matrix takes a source corner to its quadrilateral corner after dividing by z; for
        // example (4, 0) must arrive at (3, 0).
        const double z = f[2] * corners[k][0] + f[5] * corners[k][1] + f[8];
        EXPECT_NEAR((f[0] * corners[k][0] + f[3] * corners[k][1] + f[6]) / z, qx[k], 1e-4) << k;
        EXPECT_NEAR((f[1] * corners[k][0] + f[4] * corners[k][1] + f[7]) / z, qy[k], 1e-4) << k;
    }
    Bitmap32 dq = primsPicture(5, 5);
    drawProjective(dq, src, q);
    EXPECT_EQ(dq.pixel(0, 0), 0u) << "outside the narrow top";
    // The top edge runs from 1 to 3, so source x = 2 lands at 1 + 2 * 2/4 = 2, the same column.
    EXPECT_EQ(dq.pixel(2, 0), src.pixel(2, 0));
    EXPECT_EQ(dq.pixel(0, 3), src.pixel(0, 3));
    EXPECT_EQ(dq.pixel(4, 4), 0u) << "the clip leaves out the last column and row";
}

TEST(DiscImagePrimitives, FillPieCoverage)
{
    // The full ellipse of a 10 x 10 box: GDI's box leaves out the right and bottom edges.
    Bitmap32 b = primsPicture(12, 12);
    // Both radial points are the same, which asks for the whole ellipse and not for an empty
    // wedge.
    fillPie(b, 0x0000FF00, 0, 0, 10, 10, 5, 0, 5, 0);
    int count = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool in = b.pixel(x, y) == 0x0000FF00u;
            count += in;
            if (x >= 10 || y >= 10)
                EXPECT_FALSE(in) << x << "," << y;
        }
    EXPECT_TRUE(b.pixel(5, 5) == 0x0000FF00u && b.pixel(0, 5) == 0x0000FF00u);
    EXPECT_EQ(b.pixel(0, 0), 0u);
    // The exact area is 25 * pi, about 78.5; the range leaves room for how the edge pixels are
    // rounded.
    EXPECT_GT(count, 70);
    EXPECT_LT(count, 90);

    // A quarter counter-clockwise from the right radial to the top one: the top-right quadrant,
    // and the colour reference lands as 0x00RRGGBB.
    Bitmap32 q = primsPicture(10, 10);
    fillPie(q, 0x000000FF, 0, 0, 10, 10, 10, 5, 5, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (q.pixel(x, y) != 0)
                EXPECT_TRUE(x >= 5 && y < 5 && q.pixel(x, y) == 0x00FF0000u) << x << "," << y;
    // The loop above would also pass on an empty picture, so this pixel proves that the wedge was
    // filled.
    EXPECT_EQ(q.pixel(7, 2), 0x00FF0000u);
    EXPECT_EQ(q.pixel(2, 2), 0u);
}

TEST(DiscImagePrimitives, FillPieNeighboursShareNoPixel)
{
    Bitmap32 a = primsPicture(40, 40), b = primsPicture(40, 40);
    // The same two radials in swapped order give the two complementary wedges. Pixels along the
    // shared radials may belong to one of them at most, though the test accepts a pixel that
    // neither takes.
    fillPie(a, 0x0000FF00, 0, 0, 40, 40, 20, 0, 3, 31);
    fillPie(b, 0x0000FF00, 0, 0, 40, 40, 3, 31, 20, 0);
    for (std::size_t k = 0; k < a.pixels.size(); ++k)
        EXPECT_FALSE(a.pixels[k] != 0 && b.pixels[k] != 0) << k;
}

TEST(DiscImagePrimitives, DrawRectChecksTheSource)
{
    Bitmap32 src = primsPicture(10, 10, 0xFF112233);
    Bitmap32 dst = primsPicture(10, 10);
    // The source rectangle reaches one column past the width of 10. The untouched pixel checked
    // afterwards shows that the error comes before that pixel is written.
    EXPECT_EQ(discRaised([&] {
                  drawRect(src, dst, {0, 0, 10, 10}, {0, 0, 11, 10});
              }),
              "Source rectangle is invalid");
    EXPECT_EQ(dst.pixel(0, 0), 0u);
    drawRect(src, dst, {0, 0, 10, 10}, {3, 3, 3, 9});
    EXPECT_EQ(dst.pixel(0, 0), 0u) << "an empty source rectangle draws nothing";
    // The whole source shrinks into a 2 x 2 target whose right and bottom edges are exclusive, so
    // (3, 3) is painted and (4, 4) is not.
    drawRect(src, dst, {2, 2, 4, 4}, {0, 0, 10, 10});
    EXPECT_EQ(dst.pixel(2, 2), 0xFF112233u);
    EXPECT_EQ(dst.pixel(3, 3), 0xFF112233u);
    EXPECT_EQ(dst.pixel(4, 4), 0u);
}

TEST(DiscImagePrimitives, BitmapSizeAndCopy)
{
    Bitmap32 b;
    b.setSize(3, 2);
    b.pixel(1, 1) = 7;
    b.setSize(3, 2);
    EXPECT_EQ(b.pixel(1, 1), 7u) << "the same size keeps the pixels";
    b.setSize(0, 5);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.width, 0);
    EXPECT_TRUE(b.pixels.empty());

    Bitmap32 src = primsPicture(2, 2, 9);
    src.drawMode = 1;
    src.combineMode = 2;
    src.masterAlpha = 10;
    src.stretchFilter = 5;
    Bitmap32 dst;
    copyBitmap(dst, src);
    EXPECT_EQ(dst.pixels, src.pixels);
    EXPECT_EQ(dst.drawMode, 1);
    EXPECT_EQ(dst.combineMode, 0) << "the combine mode is never copied";
    EXPECT_EQ(dst.masterAlpha, 10);
    EXPECT_EQ(dst.stretchFilter, 5);
    copyBitmap(dst, Bitmap32{});
    EXPECT_EQ(dst.width, 2) << "an empty source changes nothing";
}

// Turning a segment draws only inside its wedge's box, so the box fillPie reports must hold every
// pixel it wrote, and a bounded drawAffine must equal the full one inside and leave the rest.
TEST(DiscImagePrimitives, FillPieBoxHoldsItsPixelsAndBoundedDrawAffineMatches)
{
    struct Pie {
        int left, top, right, bottom, x1, y1, x2, y2;
    };
    for (const Pie& p : {Pie{0, 0, 64, 64, 32, 0, 10, 5}, Pie{0, 0, 64, 64, 60, 40, 32, 0},
                         Pie{-10, 5, 50, 70, 0, 0, 40, 70}, Pie{0, 0, 64, 48, 32, 0, 32, 0},
                         Pie{8, 8, 56, 56, 56, 32, 8, 32}, Pie{0, 0, 64, 64, 0, 63, 63, 63}}) {
        Bitmap32 b = primsPicture(64, 64);
        // The starting box contains no pixel of the picture, so if fillPie failed to write it, the
        // first marked pixel would fail the check.
        IntRect box{-1, -1, -1, -1};
        fillPie(b, 0x00FFFFFF, p.left, p.top, p.right, p.bottom, p.x1, p.y1, p.x2, p.y2, &box);
        int marked = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (b.pixel(x, y)) {
                    ++marked;
                    ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                        << p.x1 << "," << p.y1 << " pixel " << x << "," << y;
                }
        EXPECT_GT(marked, 0);
    }
    // Starts from a box that differs from the default, to prove that fillPie resets it even when
    // there is no picture to draw on.
    IntRect none{1, 1, 1, 1};
    Bitmap32 empty;
    fillPie(empty, 0xFF, 0, 0, 10, 10, 5, 0, 5, 0, &none);
    EXPECT_EQ(none, IntRect{});

    Bitmap32 src = primsPicture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            src.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y * 40 + x);
    AffineTransform t;
    t.source = {0, 0, 40, 30};
    t.translate(-20, -15);
    t.rotate(33);
    t.translate(20, 15);
    Bitmap32 full = primsPicture(40, 30, 7);
    drawAffine(full, src, t);
    // The bounds are an inner part, the exact picture, its last single pixel, a rectangle of zero
    // width and one reaching past all sides.
    for (const IntRect& within : {IntRect{5, 3, 30, 20}, IntRect{0, 0, 40, 30}, IntRect{39, 29, 40, 30},
                                  IntRect{10, 10, 10, 20}, IntRect{-5, -5, 100, 100}}) {
        Bitmap32 part = primsPicture(40, 30, 7);
        drawAffine(part, src, t, &within);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool in = x >= within.left && x < within.right && y >= within.top && y < within.bottom;
                ASSERT_EQ(part.pixel(x, y), in ? full.pixel(x, y) : 7u) << x << "," << y;
            }
    }
}
