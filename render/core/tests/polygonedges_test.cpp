// The edge walk of the polygon fillers: which x each edge leaves on each row, with the extra
// crossing where the outline turns vertically and nothing for horizontal edges.
#include "render/core/polyfill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gr32::EdgePoint;
using Rows = std::vector<std::vector<std::uint32_t>>;
constexpr std::uint32_t U = gr32::kCrossingUp;

TEST(PolygonEdges, Crossings)
{
    struct Case {
        const char* name;
        std::vector<EdgePoint> points;
        gr32::EdgeClip clip;
        std::size_t rows;
        Rows want;
    };
    const Case cases[] = {
        {"triangle: the right edge steps, the left edge runs up, a turn at each end",
         {{0, 0}, {4, 4}, {0, 4}},
         {0, 0, 100, 10},
         6,
         {{0 | U, 0}, {0, 0 | U}, {1, 0 | U}, {2, 0 | U}, {0, 0 | U}, {}}},
        {"square: the horizontal edges add nothing, the flat top and bottom turn",
         {{10, 0}, {50, 0}, {50, 3}, {10, 3}},
         {0, 0, 100, 10},
         5,
         {{50 | U, 50}, {50, 10 | U}, {50, 10 | U}, {10, 10 | U}, {}}},
        {"diamond: turns at the top and bottom vertices, none at the sides",
         {{0, 2}, {4, 0}, {8, 2}, {4, 4}},
         {0, 0, 100, 10},
         5,
         {{4 | U, 4}, {1 | U, 5}, {0 | U, 8}, {7, 3 | U}, {4, 4 | U}}},
        {"clipped: rows from 1 to 2 kept, x held to [0, 3]",
         {{0, 2}, {4, 0}, {8, 2}, {4, 4}},
         {0, 1, 3, 2},
         2,
         {{1 | U, 3}, {0 | U, 3}}},
        {"a table shorter than the clip: rows past it dropped",
         {{0, 0}, {4, 4}, {0, 4}},
         {0, 0, 100, 10},
         2,
         {{0 | U, 0}, {0, 0 | U}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows(c.rows);
        gr32::scanPolygonEdges(c.points, c.clip, rows);
        EXPECT_EQ(rows, c.want);
    }
}

TEST(PolygonEdges, NothingToWalk)
{
    const std::vector<std::vector<EdgePoint>> cases = {
        {},
        {{0, 0}, {5, 5}},
        {{0, 3}, {9, 3}, {4, 3}, {1, 3}},
    };
    for (const auto& points : cases) {
        Rows rows(8);
        gr32::scanPolygonEdges(points, {0, 0, 100, 7}, rows);
        EXPECT_EQ(rows, Rows(8)) << points.size() << " points";
    }
    Rows none;
    gr32::scanPolygonEdges(std::vector<EdgePoint>{{0, 0}, {4, 4}, {0, 4}}, {0, 0, 100, 10}, none);
    EXPECT_TRUE(none.empty());
}

// A long, steep and a long, shallow edge: the accumulator keeps x on the exact line, rounding to
// the nearer pixel as the walk goes.
TEST(PolygonEdges, LongEdgesStayOnTheLine)
{
    struct Case {
        EdgePoint a, b;
    };
    const Case cases[] = {{{0, 0}, {1000, 10}}, {{1000, 0}, {3, 997}}, {{5, 0}, {6, 500}}};
    for (const Case& c : cases) {
        const int dy = c.b.y - c.a.y;
        Rows rows(static_cast<std::size_t>(dy + 1));
        // A thin triangle closed along the left side: only its first edge moves in x.
        gr32::scanPolygonEdges(std::vector<EdgePoint>{c.a, c.b, {c.a.x, c.b.y}}, {0, 0, 1 << 20, dy}, rows);
        for (int y = 0; y < dy; ++y) {
            const double exact = c.a.x + double(c.b.x - c.a.x) * y / dy;
            ASSERT_FALSE(rows[static_cast<std::size_t>(y)].empty()) << y;
            std::uint32_t got = rows[static_cast<std::size_t>(y)].front() & ~U;
            if (y == 0)
                got = rows[0][1] & ~U; // row 0 opens with the turn's crossing
            EXPECT_LE(std::abs(double(got) - exact), 1.0 + std::abs(double(c.b.x - c.a.x)) / dy) << y;
        }
    }
}

} // namespace
