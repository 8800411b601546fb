// Segment outlines: duplicate removal, insetting and signed distance, the blur's radius and edge
// weakening, and the vertex tables' end shapes.
#include "render/core/segoutline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gr32::SegOutline;

// Adds the points in the order given, which also sets the winding. Repeated points go in like the
// others, and a test that wants them gone calls dropDuplicates.
SegOutline outline(std::initializer_list<std::pair<float, float>> pts)
{
    SegOutline o;
    for (const auto& [x, y] : pts)
        o.addVertex(x, y);
    return o;
}

// Two vertices enclose no area, so inset must leave both the points and insetDistance alone. An
// inset of 0 likewise keeps the square's x values.
TEST(SegOutline, TwoVerticesAreNotInset)
{
    SegOutline o = outline({{0, 0}, {4, 0}});
    o.inset(1.0f);
    EXPECT_EQ(o.xs, (std::vector<float>{0, 4}));
    EXPECT_EQ(o.ys, (std::vector<float>{0, 0}));
    EXPECT_EQ(o.insetDistance, 0.0f);
    SegOutline sq = outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    sq.inset(0.0f);
    EXPECT_EQ(sq.xs, (std::vector<float>{0, 4, 4, 0}));
}

TEST(SegOutline, SquareInsetMeasuresFromTheOriginalEdges)
{
    struct Case {
        const char* name;
        SegOutline o;
    };
    const Case kCases[] = {
        {"clockwise on screen", outline({{0, 0}, {4, 0}, {4, 4}, {0, 4}})},
        {"anticlockwise on screen", outline({{0, 0}, {0, 4}, {4, 4}, {4, 0}})},
    };
    // Each case is copied because inset moves the vertices in place.
    for (auto c : kCases) {
        SCOPED_TRACE(c.name);
        c.o.inset(1.0f);
        EXPECT_EQ(c.o.insetDistance, 1.0f);
        for (std::size_t i = 0; i < 4; ++i) {
            // The expected side is chosen from the vertex's own position, so one check serves both
            // windings: 0 moves to 1 and 4 moves to 3.
            EXPECT_NEAR(c.o.xs[i], c.o.xs[i] < 2 ? 1.0f : 3.0f, 1e-6);
            EXPECT_NEAR(c.o.ys[i], c.o.ys[i] < 2 ? 1.0f : 3.0f, 1e-6);
        }
        // signedDistance measures from the inset outline, negative inside, and subtracting
        // insetDistance refers it back to the original edges. The centre is 1 inside the inset
        // square, so -1 - 1 = -2.
        EXPECT_NEAR(c.o.signedDistance(2, 2) - c.o.insetDistance, -2.0f, 1e-6);
        // Outside, beside an edge and off a corner (rounded to the inset radius).
        EXPECT_NEAR(c.o.signedDistance(2, 5) - c.o.insetDistance, 1.0f, 1e-6);
        // The nearest inset corner is (3, 3), sqrt(8) away, which gives about 1.83. The sharp
        // original corner (4, 4) would give 1.41.
        EXPECT_NEAR(c.o.signedDistance(5, 5) - c.o.insetDistance, std::sqrt(8.0f) - 1.0f, 1e-5);
    }
    // An outline with no vertices is very far from any point rather than at distance 0.
    EXPECT_EQ(SegOutline{}.signedDistance(0, 0), 1e15f);
}

TEST(SegOutline, CollinearVertexTakesTheStartOfTheCurrentEdge)
{
    // Vertex 1 lies on the straight top side, so its two moved edges are parallel and have no
    // single crossing to use. It takes the moved start of the edge leaving it, (2, 1).
    SegOutline o = outline({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}});
    o.inset(1.0f);
    EXPECT_FLOAT_EQ(o.xs[1], 2.0f);
    EXPECT_FLOAT_EQ(o.ys[1], 1.0f);
}

TEST(SegOutline, DropDuplicatesComparesCyclically)
{
    // Vertex 1 is 0.00005 off vertex 0, so an exact comparison would keep it.
    SegOutline o = outline({{1, 1}, {1.00005f, 1}, {3, 1}, {3, 3}, {1, 1}});
    o.dropDuplicates();
    // Vertex 1 repeats vertex 0; vertex 0 repeats vertex 4 (its cyclic predecessor).
    EXPECT_EQ(o.xs, (std::vector<float>{3, 3, 1}));
    EXPECT_EQ(o.ys, (std::vector<float>{1, 3, 1}));
}

TEST(BlurPlane, RadiusIsCeilOfThreeSigma)
{
    struct Case {
        const char* name;
        float sigma;
        int radius;
    };
    constexpr Case kCases[] = {{"0.3 gives 1", 0.3f, 1}, {"1.2 gives 4", 1.2f, 4}, {"0.1 still 1", 0.1f, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const int w = 15, mid = 7;
        std::vector<float> p(w, 0.0f);
        // A single 1 in a row of zeros makes the reach of the kernel visible as the nonzero cells.
        // The largest radius, 4, covers cells 3 to 11 and never meets the border.
        p[mid] = 1.0f;
        gr32::blurPlane(p, w, 1, c.sigma);
        for (int x = 0; x < w; ++x) {
            if (std::abs(x - mid) <= c.radius)
                EXPECT_GT(p[static_cast<std::size_t>(x)], 0.0f) << x;
            else
                EXPECT_EQ(p[static_cast<std::size_t>(x)], 0.0f) << x;
        }
    }
}

TEST(BlurPlane, OneRowIsScaledByTheCentreTap)
{
    // Away from the ends the horizontal taps add up to 1. Vertically the only row meets just the
    // centre tap, so the result is k0, about 0.399. Cells 3 to 17 have all seven taps inside the
    // row.
    const float sigma = 1.0f; // radius 3
    double sum = 0;
    for (int j = -3; j <= 3; ++j)
        sum += std::exp(-j * j / 2.0);
    const double k0 = 1.0 / sum;
    std::vector<float> p(21, 1.0f);
    gr32::blurPlane(p, 21, 1, sigma);
    for (int x = 3; x < 18; ++x)
        EXPECT_NEAR(p[static_cast<std::size_t>(x)], k0, 1e-6) << x;
    EXPECT_LT(p[0], p[3]) << "the border is weaker: the kernel is not renormalised";
}

TEST(BlurPlane, BadArgumentsLeaveThePlane)
{
    struct Case {
        const char* name;
        int w, h;
        float sigma;
    };
    // The plane has 16 values, so 5 by 5 asks for more than it holds. The single 1 set below would
    // spread or shrink if any of these cases were blurred.
    const Case kCases[] = {
        {"sigma 0", 4, 4, 0.0f},         {"negative sigma", 4, 4, -1.0f}, {"NaN", 4, 4, NAN},
        {"infinite", 4, 4, INFINITY},    {"huge", 4, 4, 1e30f},           {"zero width", 0, 4, 1.0f},
        {"plane too small", 5, 5, 1.0f}, {"tiny sigma", 4, 4, 1e-30f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> p(16, 0.0f);
        p[5] = 1.0f;
        const auto before = p;
        gr32::blurPlane(p, c.w, c.h, c.sigma);
        EXPECT_EQ(p, before);
    }
}

TEST(SevenSegOutline, UpperRightEndDependsOnE)
{
    gr32::SegGeometry<float> g{};
    // Here m = 20 is halfway between t and b, and c = 10 halfway between l and r.
    g.l = 0, g.t = 0, g.r = 20, g.b = 40, g.T = 4, g.h = 0.5f, g.G = 3, g.g = 1.5f, g.m = 20, g.c = 10;
    g.e = 0;
    auto b = gr32::sevenSegOutline(1, g, false);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].x, 20.0f);
    EXPECT_EQ(b[0].y, 19.5f) << "square outer corner at m - h";
    g.e = 2;
    b = gr32::sevenSegOutline(1, g, false);
    EXPECT_EQ(b[0].y, 17.5f) << "a point at m - h - T/2";
    EXPECT_EQ(gr32::sevenSegOutline(1, g, true).size(), 4u);
    EXPECT_TRUE(gr32::sevenSegOutline(7, g, false).empty());
    // The sixteen-segment sides are the bevelled seven-segment ones whatever the style.
    for (const auto& [sixteen, seven] : {std::pair{2, 1}, {3, 2}, {6, 4}, {7, 5}}) {
        const auto a = gr32::sixteenSegOutline(sixteen, g), s = gr32::sevenSegOutline(seven, g, false);
        ASSERT_EQ(a.size(), s.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(a[i].x == s[i].x && a[i].y == s[i].y);
    }
    // Valid indices end at 6 for seven segments and at 15 for sixteen, and the next one up gives
    // an empty outline. The x of 10 is g.c.
    EXPECT_EQ(gr32::sixteenSegOutline(11, g)[0].x, 10.0f);
    EXPECT_TRUE(gr32::sixteenSegOutline(16, g).empty());
}

} // namespace
