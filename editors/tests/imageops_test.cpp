// The drawing operations the editors share: colour conversion, the flood fill (tolerance, corners,
// a maze far past any fixed seed bound, checked against a breadth-first fill), clipped lines,
// polygons under the non-zero rule, scrolling and previews.
#include "editors/bmp32.h"

#include "render/core/argb.h"
#include "render/syscolours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <utility>
#include <vector>

using devtool::Bmp32;
using devtool::Point;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Bmp32 blank(int w, int h, std::uint32_t argb = 0)
{
    Bmp32 b;
    b.setSize(w, h);
    b.fill(argb);
    return b;
}

Pixels painted(const Bmp32& b, std::uint32_t colour)
{
    Pixels out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.pixel(x, y) == colour)
                out.insert({x, y});
    return out;
}

TEST(EditorImageOps, Colours)
{
    EXPECT_EQ(devtool::vclToArgb(0x000000FF), 0xFFFF0000u);
    EXPECT_EQ(devtool::vclToArgb(0x00123456), 0xFF563412u); // low 86, middle 52, high 18
    EXPECT_EQ(devtool::vclToArgb(0), 0xFF000000u);
    EXPECT_EQ(devtool::vclToArgb(kClBtnFace), colorRefToArgb(sysColour(0x0F)));
    const QColor c = devtool::vclToQColor(0x00123456);
    EXPECT_EQ(c.red(), 0x56);
    EXPECT_EQ(c.green(), 0x34);
    EXPECT_EQ(c.blue(), 0x12);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(devtool::vclToQColor(kClBtnFace).rgb(), QColor(QRgb(colorRefToArgb(sysColour(0x0F)))).rgb());
}

TEST(EditorImageOps, RectContains)
{
    const devtool::Rect r{0, 0, 10, 10};
    struct Case {
        devtool::Rect other;
        bool want;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, true}, {{2, 3, 4, 5}, true},   {{-1, 0, 5, 5}, false}, {{0, 0, 11, 5}, false},
        {{5, 5, 5, 5}, true},   {{0, 9, 10, 10}, true}, {{3, 3, 2, 2}, true},   {{0, 0, 10, 12}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.contains(c.other), c.want)
            << c.other.left << "," << c.other.top << "," << c.other.right << "," << c.other.bottom;
}

TEST(EditorImageOps, FloodFillMatching)
{
    struct Case {
        const char* name;
        std::uint32_t neighbour;
        int tolerance;
        bool filled;
    };
    const std::uint32_t old = 0xFF808080;
    const Case cases[] = {
        {"exact: same value", old, 0, true},
        {"exact: alpha differs", 0xFE808080, 0, false},
        {"tolerance 10: red +10", 0xFF8A8080, 10, true},
        {"tolerance 10: red -10", 0xFF768080, 10, true},
        {"tolerance 10: red +11", 0xFF8B8080, 10, false},
        {"tolerance 10: red -11", 0xFF758080, 10, false},
        {"tolerance 10: blue +10, alpha ignored", 0x1080808A, 10, true},
        {"tolerance 10: green -11", 0xFF807580, 10, false},
        {"negative tolerance matches nothing", old, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp32 b = blank(3, 1, 0xFF000000);
        b.pixel(0, 0) = old;
        b.pixel(1, 0) = c.neighbour;
        b.floodFill(0, 0, 0xFFFF0000, old, c.tolerance);
        EXPECT_EQ(b.pixel(0, 0), c.tolerance < 0 ? old : 0xFFFF0000u);
        EXPECT_EQ(b.pixel(1, 0), c.filled ? 0xFFFF0000u : c.neighbour);
        EXPECT_EQ(b.pixel(2, 0), 0xFF000000u);
    }
}

TEST(EditorImageOps, FloodFillEdges)
{
    // Equal colours change nothing; a seed outside does nothing.
    Bmp32 b = blank(4, 4, 0xFF112233);
    const auto before = b.pixels;
    b.floodFill(1, 1, 0xFF112233, 0xFF112233, 0);
    EXPECT_EQ(b.pixels, before);
    b.floodFill(-1, 0, 0xFFFFFFFF, 0xFF112233, 0);
    b.floodFill(4, 0, 0xFFFFFFFF, 0xFF112233, 0);
    EXPECT_EQ(b.pixels, before);

    // Only the four neighbours connect: a region touching at a corner stays.
    Bmp32 c = blank(4, 4, 0xFF000000);
    c.pixel(0, 0) = c.pixel(1, 0) = c.pixel(0, 1) = 0xFFFFFFFF; // region A
    c.pixel(2, 2) = c.pixel(3, 2) = c.pixel(2, 3) = 0xFFFFFFFF; // region B, touching A nowhere
    c.pixel(1, 1) = 0xFFFFFFFF;                                 // joins A, touches B only at a corner
    c.floodFill(0, 0, 0xFF00FF00, 0xFFFFFFFF, 0);
    EXPECT_EQ(painted(c, 0xFF00FF00), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(painted(c, 0xFFFFFFFF), (Pixels{{2, 2}, {3, 2}, {2, 3}}));

    // A seed whose own pixel does not match still fills the run below it (the lamp tools seed
    // along the borders).
    Bmp32 d = blank(1, 4, 0xFFFFFFFF);
    d.pixel(0, 1) = 0xFF000000;
    d.floodFill(0, 1, 0xFFFF0000, 0xFFFFFFFF, 0);
    EXPECT_EQ(painted(d, 0xFFFF0000), (Pixels{{0, 2}, {0, 3}}));

    // A new colour that itself matches within the tolerance fills the area once and ends.
    Bmp32 e = blank(5, 3, 0xFF808080);
    e.pixel(2, 0) = e.pixel(2, 1) = e.pixel(2, 2) = 0xFF000000;
    e.floodFill(0, 1, 0xFF858585, 0xFF808080, 10);
    EXPECT_EQ(painted(e, 0xFF858585), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(painted(e, 0xFF808080).size(), 6u);
}

// The default tolerance is the editors' shared setting.
TEST(EditorImageOps, FloodFillReadsTheSharedTolerance)
{
    const int saved = devtool::fillTolerance;
    for (int tolerance : {0, 20}) {
        SCOPED_TRACE(tolerance);
        devtool::fillTolerance = tolerance;
        Bmp32 b = blank(2, 1, 0xFF808080);
        b.pixel(1, 0) = 0xFF8F8080;
        b.floodFill(0, 0, 0xFFFFFFFF, 0xFF808080);
        EXPECT_EQ(b.pixel(1, 0), tolerance ? 0xFFFFFFFFu : 0xFF8F8080u);
    }
    devtool::fillTolerance = saved;
}

// The seed stack of the vertical-run fill, counted: the most seeds waiting at once.
int peakSeeds(const Bmp32& start, int sx, int sy, std::uint32_t newColour, std::uint32_t old)
{
    Bmp32 b = start;
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    std::size_t peak = 1;
    const auto match = [&](int x, int y) { return b.pixel(x, y) == old; };
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        int row = y, top = y + 1;
        if (match(x, y)) {
            while (row >= 0 && match(x, row))
                --row;
            top = row + 1;
        }
        bool l = false, r = false;
        for (row = top; row < b.height && match(x, row); ++row) {
            b.pixel(x, row) = newColour;
            for (int side : {-1, 1}) {
                const int nx = x + side;
                bool& flag = side < 0 ? l : r;
                if (nx < 0 || nx >= b.width)
                    continue;
                const bool m = match(nx, row);
                if (!flag && m) {
                    stack.push_back({nx, row});
                    flag = true;
                } else if (flag && !m) {
                    flag = false;
                }
            }
            peak = std::max(peak, stack.size());
        }
    }
    return static_cast<int>(peak);
}

TEST(EditorImageOps, FloodFillMazeNeedsNoSeedBound)
{
    // A comb: open spines on even columns, teeth on odd columns open every other row, and a wall
    // with one gap cutting off part of the picture. Every spine leaves a seed at every tooth.
    const int w = 1024, h = 1024;
    const std::uint32_t open = 0xFFFFFFFF, wall = 0xFF000000, paint = 0xFF0000FF;
    Bmp32 maze = blank(w, h, wall);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % 2 == 0 || y % 2 == 0)
                maze.pixel(x, y) = open;
    for (int x = 0; x < w; ++x)
        maze.pixel(x, 700) = wall;
    maze.pixel(w - 2, 700) = open;
    for (int y = 900; y < h; ++y) // a closed-off block
        maze.pixel(400, y) = maze.pixel(500, y) = wall;
    for (int x = 400; x <= 500; ++x)
        maze.pixel(x, 900) = wall;

    ASSERT_GT(peakSeeds(maze, 0, 0, paint, open), 100000);

    // The breadth-first fill of the same area.
    Bmp32 want = maze;
    std::deque<std::pair<int, int>> queue{{0, 0}};
    want.pixel(0, 0) = paint;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int i = 0; i < 4; ++i) {
            const int nx = x + dx[i], ny = y + dy[i];
            if (want.contains(nx, ny) && want.pixel(nx, ny) == open) {
                want.pixel(nx, ny) = paint;
                queue.push_back({nx, ny});
            }
        }
    }
    Bmp32 got = maze;
    got.floodFill(0, 0, paint, open, 0);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.pixel(450, 1000), open) << "the closed block stays";
    EXPECT_EQ(got.pixel(0, 1000), paint) << "reached through the gap";
}

// ---- lines

Pixels line(int w, int h, int x1, int y1, int x2, int y2, bool end)
{
    Bmp32 b = blank(w, h);
    b.drawLine(x1, y1, x2, y2, 0xFFFFFFFF, end);
    return painted(b, 0xFFFFFFFF);
}

TEST(EditorImageOps, DrawLineCases)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        bool end;
        Pixels want;
    };
    const Case cases[] = {
        {"horizontal", 1, 1, 6, 1, false, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {"horizontal with end", 1, 1, 6, 1, true, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {"horizontal backwards", 6, 1, 1, 1, false, {{6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {"vertical", 2, 4, 2, 1, false, {{2, 4}, {2, 3}, {2, 2}}},
        {"one point", 3, 3, 3, 3, false, {}},
        {"one point with end", 3, 3, 3, 3, true, {{3, 3}}},
        {"one-step diagonal", 0, 0, 1, 1, false, {}},
        {"one-step diagonal with end", 0, 0, 1, 1, true, {{0, 0}, {1, 1}}},
        {"short diagonal", 0, 0, 2, 2, false, {{0, 0}, {1, 1}, {2, 1}}},
        {"shallow with end", 0, 0, 5, 2, true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"shallow", 0, 0, 5, 2, false, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"steep up-left", 3, 5, 1, 0, true, {{3, 5}, {3, 4}, {2, 3}, {2, 2}, {1, 1}, {1, 0}}},
        {"wholly outside", -10, -10, -2, -5, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line(16, 12, c.x1, c.y1, c.x2, c.y2, c.end), c.want);
    }
    EXPECT_TRUE(line(0, 0, 0, 0, 5, 5, true).empty());
}

TEST(EditorImageOps, ClippingKeepsTheLinesPixels)
{
    // The same line drawn unclipped on a larger picture, shifted, is the reference.
    struct Case {
        int x1, y1, x2, y2;
        bool end;
    };
    const Case cases[] = {{-5, -3, 10, 7, true},  {-5, -3, 10, 7, false},  {20, -4, -3, 15, true},
                          {8, -30, 9, 40, false}, {-100, 6, 100, 6, true}, {15, 11, -7, -2, true}};
    const int off = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2 << (c.end ? " end" : ""));
        Pixels want;
        for (auto [x, y] : line(260, 260, c.x1 + off, c.y1 + off, c.x2 + off, c.y2 + off, c.end))
            if (x - off >= 0 && x - off < 16 && y - off >= 0 && y - off < 12)
                want.insert({x - off, y - off});
        EXPECT_EQ(line(16, 12, c.x1, c.y1, c.x2, c.y2, c.end), want);
    }
    // Across the whole 32-bit plane: the slope's product passes 64 bits (values from Python's
    // integers, the same rounding).
    Pixels far;
    for (int x = 0; x <= 12; ++x) // row 11 is the last inside
        far.insert({x, x < 8 ? x : x - 1});
    EXPECT_EQ(line(16, 12, -2147483647, -2000000000, 2147483647, 2000000000, true), far);

    const Pixels clipped = line(16, 12, -5, -3, 10, 7, true);
    for (auto p : Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {10, 7}})
        EXPECT_TRUE(clipped.count(p)) << p.first << "," << p.second;
    EXPECT_EQ(clipped.size(), 11u);
}

// ---- polygons

TEST(EditorImageOps, PolygonOutlines)
{
    Bmp32 b = blank(4, 4, 0xFF000000);
    b.drawPolygon({}, 0xFFFFFFFF, true);
    b.drawPolygon({{1, 1}}, 0x00FFFFFF, true);
    EXPECT_EQ(b.pixels, std::vector<std::uint32_t>(16, 0xFF000000));
    b.drawPolygon({{1, 1}}, 0xFFFFFFFF, true);
    EXPECT_EQ(painted(b, 0xFFFFFFFF), (Pixels{{1, 1}}));
    b.drawPolygon({{2, 2}}, 0x80FF0000, false);
    EXPECT_EQ(b.pixel(2, 2), blendArgb(0x80FF0000, 0xFF000000, 0x80));
    b.drawPolygon({{9, 9}}, 0xFFFFFFFF, true);
    EXPECT_EQ(painted(b, 0xFFFFFFFF).size(), 1u);

    // Two or more points: a line from each to the next and back to the first.
    Bmp32 sq = blank(8, 8);
    sq.drawPolygon({{1, 1}, {5, 1}, {5, 4}, {1, 4}}, 0xFFFFFFFF, false);
    Pixels want;
    for (int x = 1; x <= 5; ++x)
        want.insert({x, 1}), want.insert({x, 4});
    for (int y = 1; y <= 4; ++y)
        want.insert({1, y}), want.insert({5, y});
    EXPECT_EQ(painted(sq, 0xFFFFFFFF), want);
}

TEST(EditorImageOps, FillPolygon)
{
    const std::uint32_t ink = 0xFFFF00FF;
    Bmp32 b = blank(20, 20);
    b.fillPolygon({{1, 5}, {10, 5}, {15, 5}}, ink);    // one row
    b.fillPolygon({{1, -9}, {10, -2}, {4, -20}}, ink); // above the picture
    b.fillPolygon({{1, 1}, {10, 10}}, ink);            // two points
    b.fillPolygon({{1, 25}, {10, 30}, {4, 22}}, ink);  // below it
    EXPECT_TRUE(painted(b, ink).empty());

    // A rectangle: its inside rows are filled edge to edge, right edge included.
    Bmp32 r = blank(10, 10);
    r.fillPolygon({{2, 2}, {6, 2}, {6, 5}, {2, 5}}, ink);
    for (int y = 3; y <= 4; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(r.pixel(x, y) == ink, x >= 2 && x <= 6) << x << "," << y;
    for (int x = 0; x < 10; ++x)
        for (int y : {0, 1, 6, 7, 8, 9})
            EXPECT_NE(r.pixel(x, y), ink) << x << "," << y;

    // A pentagram crosses itself: its middle is wound twice and filled under the non-zero rule.
    Bmp32 star = blank(41, 41);
    star.fillPolygon({{20, 0}, {32, 38}, {1, 14}, {39, 14}, {8, 38}}, ink);
    EXPECT_EQ(star.pixel(20, 20), ink) << "the middle";
    EXPECT_EQ(star.pixel(20, 6), ink) << "the top point";
    EXPECT_EQ(star.pixel(8, 16), ink) << "the left point";
    EXPECT_EQ(star.pixel(30, 34), ink) << "the lower right point";
    EXPECT_NE(star.pixel(20, 36), ink) << "between the lower points";
    EXPECT_NE(star.pixel(5, 5), ink);
    EXPECT_NE(star.pixel(36, 30), ink);

    // Partly off the picture: clipped, the inside still filled.
    Bmp32 off = blank(10, 10);
    off.fillPolygon({{-20, -20}, {30, -20}, {30, 30}, {-20, 30}}, ink);
    EXPECT_EQ(painted(off, ink).size(), 100u);
}

// ---- scrolling and previews

TEST(EditorImageOps, Scroll)
{
    const std::uint32_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, z = 9;
    struct Case {
        const char* name;
        int dx, dy;
        bool fill;
        std::vector<std::uint32_t> want;
    };
    const Case cases[] = {
        {"right", 1, 0, true, {z, a, b, z, d, e}},
        {"left", -1, 0, true, {b, c, z, e, f, z}},
        {"down", 0, 1, true, {z, z, z, a, b, c}},
        {"up and right", 2, -1, true, {z, z, d, z, z, z}},
        {"right without fill: the flat move", 1, 0, false, {a, a, b, c, d, e}},
        {"up without fill: old rows stay", 0, -1, false, {d, e, f, d, e, f}},
        {"too far", 3, 0, true, {z, z, z, z, z, z}},
        {"too far without fill", 0, -2, false, {a, b, c, d, e, f}},
        {"nothing", 0, 0, true, {a, b, c, d, e, f}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Bmp32 bmp = blank(3, 2);
        bmp.pixels = {a, b, c, d, e, f};
        bmp.scroll(t.dx, t.dy, t.fill, z);
        EXPECT_EQ(bmp.pixels, t.want);
    }
}

TEST(EditorImageOps, RenderPreview)
{
    const std::int32_t grey = 0x00404040;
    Bmp32 wide = blank(100, 50, 0xFFFF0000);
    QImage fitted = devtool::renderPreview(wide, QSize(64, 64), grey, 3, true, 0, 0, 0, 1.0f);
    ASSERT_EQ(fitted.size(), QSize(64, 64));
    EXPECT_EQ(fitted.format(), QImage::Format_RGB32);
    // Drawn 64 x 32 at top 16.
    for (int y : {0, 15, 16, 47, 48, 63})
        EXPECT_EQ(fitted.pixel(30, y), (y >= 16 && y < 48) ? 0xFFFF0000u : 0xFF404040u) << y;

    Bmp32 small = blank(5, 5, 0xFF00FF00);
    QImage half = devtool::renderPreview(small, QSize(10, 10), grey, 2, false, 0, 0, 0, 0.5f);
    int green = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            green += half.pixel(x, y) == 0xFF00FF00u;
    EXPECT_EQ(green, 4) << "2.5 rounds to 2";
    EXPECT_EQ(half.pixel(1, 1), 0xFF00FF00u);

    // A checkerboard behind a bitmap that keeps its own size; sizes below 1 give one pixel.
    Bmp32 none;
    QImage checks =
        devtool::renderPreview(none, QSize(8, 8), grey, 0, false, 2, 0x00C0C0C0, 0x00FFFFFF, 1.0f);
    EXPECT_EQ(checks.pixel(0, 0), 0xFFC0C0C0u);
    EXPECT_EQ(checks.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(checks.pixel(2, 2), 0xFFC0C0C0u);
    EXPECT_EQ(checks.pixel(1, 3), 0xFFFFFFFFu);
    EXPECT_EQ(devtool::renderPreview(none, QSize(0, -4), grey, 0, false, 0, 0, 0, 1.0f).size(), QSize(1, 1));

    // Centred larger than the canvas: it starts left of and above it.
    Bmp32 big = blank(6, 6, 0xFF000000);
    big.pixel(1, 1) = 0xFFFFFFFF;
    QImage centred = devtool::renderPreview(big, QSize(4, 4), grey, 0, true, 0, 0, 0, 1.0f);
    EXPECT_EQ(centred.pixel(0, 0), 0xFFFFFFFFu);
    // Alpha is ignored in the result: a transparent bitmap drawn opaquely shows its colour.
    Bmp32 clear = blank(2, 2, 0x00123456);
    EXPECT_EQ(devtool::renderPreview(clear, QSize(2, 2), grey, 0, false, 0, 0, 0, 1.0f).pixel(0, 0),
              0xFF123456u);
}

} // namespace
