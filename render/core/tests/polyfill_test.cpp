// The anti-aliased polygon filler and disc: coverage at whole pixels, fill rules, degenerate
// shapes, clamping at the image edge, both blend modes, and coverage against the exact area.
#include "render/core/argb.h"
#include "render/core/polyfill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using gr32::FixedPoint;
using gr32::FixedPolygon;
using gr32::FixedPolygonList;

// Turns pixels into 16.16 fixed point, so 1.5 becomes 98304. The cast drops what is left of the
// fraction, toward zero, and the value must lie from -32768 to just under 32768 to fit.
constexpr std::int32_t px(double v)
{
    return static_cast<std::int32_t>(v * 65536.0);
}

// The corners go top left, top right, bottom right, bottom left. Each rectangle therefore winds
// the same way, and where two overlap the winding adds up to 2 instead of cancelling to 0, which
// the non-zero fill test relies on.
FixedPolygon rect(double x0, double y0, double x1, double y1)
{
    return {{px(x0), px(y0)}, {px(x1), px(y0)}, {px(x1), px(y1)}, {px(x0), px(y1)}};
}

// A uniform picture serves both as the canvas and, compared whole, as proof that nothing was
// drawn.
Img32 make(int w, int h, std::uint32_t fill)
{
    Img32 i;
    i.setSize(w, h, fill);
    return i;
}

TEST(FillPolygonsAA, WholePixelSquareReachesFullAlphaPerQuality)
{
    struct Case {
        const char* name;
        int q;
        int alpha;
    };
    constexpr Case kCases[] = {
        {"q 0 tops out at 251", 0, 251}, {"q 1", 1, 255}, {"q 2", 2, 255}, {"q 4", 4, 255}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Img32 img = make(10, 10, 0);
        gr32::fillPolygonsAA(img, {rect(2, 2, 6, 6)}, 0xFFFF0000u, c.q, true, 1);
        EXPECT_EQ(img.pixel(3, 4), static_cast<std::uint32_t>(c.alpha) << 24 | 0xFF0000u);
        EXPECT_EQ(img.pixel(5, 5), static_cast<std::uint32_t>(c.alpha) << 24 | 0xFF0000u);
        // The square covers pixels 2 to 5 on both axes; its right and lower edges at 6 belong to
        // no pixel, so shapes that share an edge do not both paint it.
        EXPECT_EQ(img.pixel(6, 4), 0u);
        EXPECT_EQ(img.pixel(4, 6), 0u);
        EXPECT_EQ(img.pixel(1, 4), 0u);

        // Mode 0 blends even an opaque colour: never a plain copy.
        Img32 dst = make(10, 10, 0xFF000000u);
        gr32::fillPolygonsAA(dst, {rect(2, 2, 6, 6)}, 0xFFFF0000u, c.q, true, 0);
        const std::uint32_t s = static_cast<std::uint32_t>(c.alpha) << 24 | 0xFF0000u;
        // The weight comes from the coverage alpha: 255 gives 256 * 255 >> 8 = 255 and 251 gives
        // 252 * 255 >> 8 = 251. It does not reach 256, so full red over black ends at 254, which
        // is why the plain colour is ruled out below.
        EXPECT_EQ(dst.pixel(4, 4), blendArgb(s, 0xFF000000u, ((c.alpha + 1) * 255) >> 8));
        EXPECT_NE(dst.pixel(4, 4), 0xFFFF0000u);
    }
}

TEST(FillPolygonsAA, OverlapFollowsTheFillRule)
{
    // The squares share pixels 3 to 5 on both axes. There the winding is 2, which is filled under
    // the non-zero rule but even, and so empty, under the other. Pixels (2, 2) and (7, 7) lie in
    // one square each and are filled both ways.
    const FixedPolygonList two{rect(1, 1, 6, 6), rect(3, 3, 8, 8)};
    Img32 nz = make(10, 10, 0), eo = make(10, 10, 0);
    gr32::fillPolygonsAA(nz, two, 0xFF00FF00u, 1, true, 1);
    gr32::fillPolygonsAA(eo, two, 0xFF00FF00u, 1, false, 1);
    EXPECT_EQ(nz.pixel(4, 4), 0xFF00FF00u) << "filled once";
    EXPECT_EQ(eo.pixel(4, 4), 0u) << "a hole under even-odd";
    EXPECT_EQ(nz.pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(eo.pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(eo.pixel(7, 7), 0xFF00FF00u);
}

TEST(FillPolygonsAA, VertexRowGetsTwoOppositeCrossingsAndNothingBelow)
{
    // The flat side is at y = 2 and the tip points down to (5, 6), so the last row of the shape is
    // a single point.
    const FixedPolygon tri{{px(2), px(2)}, {px(8), px(2)}, {px(5), px(6)}};
    gr32::SpanList spans;
    ASSERT_TRUE(gr32::buildSpanList(12, 12, {tri}, 1, spans));
    // Quality 1 has 16 sub-sample rows per pixel, so y = 2 is row 32 and the tip at y = 6 is row
    // 96, already the first row of pixel row 6.
    ASSERT_EQ(spans.firstRow, 32);
    const auto& bottom = spans.rows.back(); // the vertex at sub-sample row 96
    ASSERT_EQ(bottom.size(), 2u);
    // With the direction flag masked off, both crossings must sit at the same position; the next
    // check wants opposite directions. Together they cancel to a run of no width. A single
    // crossing here would leave the row open and let the fill run on to the right.
    EXPECT_EQ(bottom[0] & ~gr32::kCrossingUp, bottom[1] & ~gr32::kCrossingUp);
    EXPECT_NE(bottom[0] & gr32::kCrossingUp, bottom[1] & gr32::kCrossingUp);

    // The tip's row belongs to pixel row 6, so any coverage that did not cancel would show up from
    // there down.
    Img32 img = make(12, 12, 0);
    gr32::fillPolygonsAA(img, {tri}, 0xFFFFFFFFu, 1, true, 1);
    for (int y = 6; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(img.pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(img.pixel(5, 3) >> 24, 255u);
}

TEST(FillPolygonsAA, DegenerateShapesDrawNothing)
{
    struct Case {
        const char* name;
        FixedPolygonList polys;
        int q;
    };
    // The second shape is only 100 units high, while a sub-sample row at quality 1 is 65536 / 16 =
    // 4096, so it never spans two rows. The last two use good shapes with a quality just outside
    // the accepted 0 to 4.
    const Case kCases[] = {
        {"two points", {{{px(1), px(1)}, {px(7), px(7)}}}, 1},
        {"one sub-sample row", {{{px(1), px(3)}, {px(7), px(3)}, {px(4), px(3) + 100}}}, 1},
        {"no polygons", {}, 1},
        {"quality 5", {rect(1, 1, 6, 6)}, 5},
        {"quality -1", {rect(1, 1, 6, 6)}, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both layers are checked: the span builder must report that there is nothing to draw, and
        // the filler must then leave the image untouched.
        gr32::SpanList spans;
        EXPECT_FALSE(gr32::buildSpanList(10, 10, c.polys, c.q, spans));
        Img32 img = make(10, 10, 0x11223344u);
        gr32::fillPolygonsAA(img, c.polys, 0xFFFFFFFFu, c.q, true, 0);
        EXPECT_EQ(img, make(10, 10, 0x11223344u));
    }
    // An image without pixels has no row to clamp to, so the filler has to return before it
    // writes.
    Img32 empty;
    gr32::fillPolygonsAA(empty, {rect(1, 1, 6, 6)}, 0xFFFFFFFFu, 1, true, 0);
    EXPECT_TRUE(empty.pixels.empty());
}

TEST(FillPolygonsAA, ClampsAtTheRightEdgeWithoutWrapping)
{
    Img32 img = make(8, 8, 0);
    // The shape reaches column 20 of an image 8 wide. Pixels are stored row after row, so a run
    // that was not clamped would continue at (0, 4), which is checked along with the start of its
    // own row.
    gr32::fillPolygonsAA(img, {rect(2, 2, 20, 4)}, 0xFFFFFFFFu, 1, true, 1);
    EXPECT_EQ(img.pixel(7, 3), 0xFFFFFFFFu) << "the last column is fully covered";
    EXPECT_EQ(img.pixel(0, 3), 0u);
    EXPECT_EQ(img.pixel(0, 4), 0u) << "nothing spills onto the next row";
    EXPECT_EQ(img.pixel(1, 3), 0u);
    // A shape wholly left of or above the image is clamped onto its first column or row.
    Img32 left = make(8, 8, 0);
    // Both upright edges are clamped onto column 0, so they meet and enclose nothing. Moving them
    // keeps the crossings in pairs, which dropping one of them would not.
    gr32::fillPolygonsAA(left, {rect(-9, 2, -5, 6)}, 0xFFFFFFFFu, 1, true, 1);
    EXPECT_EQ(left, make(8, 8, 0));
}

TEST(FillPolygonsAA, BlendModes)
{
    struct Case {
        const char* name;
        std::uint32_t dst, colour;
        int mode;
        std::uint32_t want;
    };
    constexpr Case kCases[] = {
        {"mode 1 onto transparent takes the coverage alpha", 0x00000000u, 0x80FF0000u, 1, 0x80FF0000u},
        {"mode 1 half over opaque", 0xFF0000FFu, 0x80FF0000u, 1, 0xFF7F007Fu},
        {"mode 1 opaque replaces", 0xFF0000FFu, 0xFF00FF00u, 1, 0xFF00FF00u},
        {"mode 0 colour of alpha 0 draws nothing", 0xFF0000FFu, 0x00FF0000u, 0, 0xFF0000FFu},
        {"mode 1 colour of alpha 0 draws nothing", 0xFF0000FFu, 0x00FF0000u, 1, 0xFF0000FFu},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Img32 img = make(6, 6, c.dst);
        gr32::fillPolygonsAA(img, {rect(1, 1, 5, 5)}, c.colour, 1, true, c.mode);
        // Pixel (3, 3) is fully covered, so the result depends on the colour and the mode alone.
        // The half-transparent case gives 0xFF7F007F, the same value argbMerge gives for these two
        // colours.
        EXPECT_EQ(img.pixel(3, 3), c.want);
        EXPECT_EQ(img.pixel(0, 0), c.dst);
    }
}

// Area of the convex polygon clipped to the unit pixel (x, y), by Sutherland-Hodgman.
double pixelArea(const std::vector<std::pair<double, double>>& poly, int x, int y)
{
    // Cuts a polygon along one line. Each edge from a to b adds a when it is inside, and adds the
    // crossing point when the two ends lie on different sides. The index wraps, so the closing
    // edge is included, and an empty polygon stays empty.
    auto clip = [](const std::vector<std::pair<double, double>>& in, auto inside, auto cross) {
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const auto a = in[i], b = in[(i + 1) % in.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cross(a, b));
        }
        return out;
    };
    auto p = poly;
    const double x0 = x, x1 = x + 1, y0 = y, y1 = y + 1;
    // Builds the crossing function for an upright line. It is called only when the ends lie on
    // different sides, so their x values differ and the division is never by zero. The result
    // takes xc itself, so it lies exactly on the line.
    auto atX = [](double xc) {
        return [xc](auto a, auto b) {
            const double t = (xc - a.first) / (b.first - a.first);
            return std::pair{xc, a.second + t * (b.second - a.second)};
        };
    };
    // The same for a level line, with the y values known to differ.
    auto atY = [](double yc) {
        return [yc](auto a, auto b) {
            const double t = (yc - a.second) / (b.second - a.second);
            return std::pair{a.first + t * (b.first - a.first), yc};
        };
    };
    // Each cut works on the result of the one before, so after four of them only the part inside
    // this pixel is left.
    p = clip(
        p, [&](auto v) { return v.first >= x0; }, atX(x0));
    p = clip(
        p, [&](auto v) { return v.first <= x1; }, atX(x1));
    p = clip(
        p, [&](auto v) { return v.second >= y0; }, atY(y0));
    p = clip(
        p, [&](auto v) { return v.second <= y1; }, atY(y1));
    // The sum of cross products is twice the signed area, and its sign depends on the winding,
    // hence the absolute value and the halving. A pixel lying wholly inside gives 2 and so an area
    // of 1; an empty remainder gives 0.
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto u = p[i], v = p[(i + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return std::fabs(a) / 2;
}

// Coverage is sampled at the top of each sub-sample row, so one pixel can be off by about one
// sub-sample row plus one sub-sample column (2/S), and the rounding constant 2047 moves every point
// by up to 1/32 pixel on each axis; over a whole shape the errors cancel, and the total stays
// within 1/S per unit of perimeter.
TEST(RasterizeSpans, ConvexCoverageMatchesTheExactArea)
{
    // The seed is fixed so that the worst errors repeat from run to run.
    std::mt19937 rng(29);
    // Centres from 6 to 14 with radii below 5 keep each shape between 1 and 19, so edge clamping
    // does not affect the 20 x 20 comparison.
    std::uniform_real_distribution<double> centre(6.0, 14.0), radius(1.5, 5.0), angle(0.0, 6.283185307179586);
    for (const int q : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "q " << q);
        const int S = 1 << gr32::kQualityShift[q];
        // A fully covered pixel adds up to S * (S - 1), not S * S, so at S = 16 the counts are
        // divided by 240 to give a fraction.
        const double full = S * (S - 1);
        double worstPixel = 0.0, worstShape = 0.0;
        for (int n = 0; n < 200; ++n) {
            const double cx = centre(rng), cy = centre(rng), r = radius(rng);
            // The shapes go round from 3 to 8 vertices.
            std::vector<double> angles(3 + n % 6);
            for (double& a : angles)
                a = angle(rng);
            // Points on a circle taken in order of angle form a convex polygon. Unsorted they
            // would cross each other, and the exact area would no longer describe the filled
            // shape.
            std::sort(angles.begin(), angles.end());
            std::vector<std::pair<double, double>> poly;
            FixedPolygon fixed;
            for (const double a : angles) {
                const FixedPoint p{px(cx + r * std::cos(a)), px(cy + r * std::sin(a))};
                fixed.push_back(p);
                // The exact shape is built from the fixed-point values, so what px cut off does
                // not count as an error of the rasterizer.
                poly.emplace_back(p.x / 65536.0, p.y / 65536.0);
            }
            std::vector<double> got(20 * 20, 0.0);
            gr32::SpanList spans;
            // A shape too flat to give any spans is skipped, as there is no coverage to compare.
            if (!gr32::buildSpanList(20, 20, {fixed}, q, spans))
                continue;
            gr32::rasterizeSpans(spans, q, true, [&](int row, int x, int count, const std::int32_t* cov) {
                // A run may reach past column 19; the check on x + j keeps it from spilling into
                // the next row of the array.
                for (int j = 0; j < count; ++j)
                    if (x + j < 20)
                        got[static_cast<std::size_t>(row * 20 + x + j)] = cov[j] / full;
            });
            double total = 0.0, exact = 0.0, perimeter = 0.0;
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) {
                    const double g = got[static_cast<std::size_t>(y * 20 + x)], e = pixelArea(poly, x, y);
                    worstPixel = std::max(worstPixel, std::fabs(g - e));
                    total += g;
                    exact += e;
                }
            }
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto u = poly[i], v = poly[(i + 1) % poly.size()];
                perimeter += std::hypot(u.first - v.first, u.second - v.second);
            }
            // Errors arise along the outline, so the total is divided by the perimeter to make
            // small and large shapes comparable.
            worstShape = std::max(worstShape, std::fabs(total - exact) / perimeter);
        }
        // At S = 16 this allows 2 / 16 + 4094 / 65536, about 0.187 of a pixel, and the bound for
        // whole shapes is 0.0625 per unit of perimeter.
        EXPECT_LE(worstPixel, 2.0 / S + 2 * 2047.0 / 65536);
        EXPECT_LE(worstShape, 1.0 / S);
    }
}

TEST(DrawDiscAA, RadiusThreeTable)
{
    const std::uint32_t colour = 0xFFFF8000u, ground = 0xFF000000u;
    Img32 img = make(20, 20, ground);
    gr32::drawDiscAA(img, colour, px(10), px(10), 3.0f, 1.0f);
    // Works out the expected colour one channel at a time with a weight out of 256, rounding by
    // 128. At 127 red gives (255 * 127 + 128) >> 8 = 127 and green (128 * 127 + 128) >> 8 = 64,
    // while alpha stays 255 because both colours are opaque.
    const auto mix = [&](int v) {
        std::uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            const int p = (ground >> sh) & 0xFF, a = (colour >> sh) & 0xFF;
            out |= static_cast<std::uint32_t>((p * 256 + (a - p) * v + 128) >> 8) << sh;
        }
        return out;
    };
    struct Case {
        int x, y;
        std::uint32_t want;
    };
    // Radius 3 with softness 1 fades from distance 2.5 to 3.5. The weights fit (3.5 - distance) *
    // 255 rounded down: 0.5 gives 127 at distance 3, and 0.672 gives 171 at 2.83.
    const Case kCases[] = {
        {10, 10, colour},   // centre
        {12, 10, colour},   // distance 2
        {11, 12, colour},   // distance 2.24
        {13, 10, mix(127)}, // distance 3: the middle of the ramp
        {12, 12, mix(171)}, // distance 2.83
        {13, 12, ground},   // distance 3.61: past the outer edge 3.5
        {10, 14, ground},   // distance 4: untouched
        {7, 10, mix(127)},  // left, measured at the pixel's corner
        {6, 10, ground},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(img.pixel(c.x, c.y), c.want);
    }
    // Bad radii and softness draw nothing.
    for (const float r : {NAN, INFINITY}) {
        Img32 bad = make(8, 8, ground);
        gr32::drawDiscAA(bad, colour, px(4), px(4), r, 1.0f);
        EXPECT_EQ(bad, make(8, 8, ground));
    }
    // A huge but finite radius is valid and covers each pixel, unlike infinity above. 1e30 is far
    // beyond any integer type, so the disc's extent has to be limited to the image before it is
    // used as pixel positions.
    Img32 huge = make(8, 8, ground);
    gr32::drawDiscAA(huge, colour, px(4), px(4), 1e30f, 1.0f);
    EXPECT_EQ(huge, make(8, 8, colour));
}

TEST(ToFixed, RefusesWhatDoesNotFit)
{
    std::int32_t v = 0;
    EXPECT_TRUE(gr32::toFixed(1.5, v));
    EXPECT_EQ(v, 98304);
    EXPECT_TRUE(gr32::toFixed(-2.0, v));
    EXPECT_EQ(v, -131072);
    // 32768 * 65536 is 2^31, one more than a signed 32-bit value can hold, while -32768 gives
    // exactly -2^31 and is accepted. The range is therefore not symmetric, and callers must check
    // the result before using v.
    EXPECT_FALSE(gr32::toFixed(32768.0, v));
    EXPECT_FALSE(gr32::toFixed(NAN, v));
    EXPECT_FALSE(gr32::toFixed(-1e300, v));
    EXPECT_TRUE(gr32::toFixed(-32768.0, v));
}

} // namespace
