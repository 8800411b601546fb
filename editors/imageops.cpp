// The drawing operations the editors share on a bitmap: colour conversion, flood fill, lines,
// polygons, scrolling and previews. They write pixels directly, without the bitmap's draw mode.
#include "editors/bmp32.h"

#include "render/core/argb.h"
#include "render/core/polyfill.h"
#include "render/syscolours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace devtool {

namespace {

// A pixel waiting to be filled. It may lie anywhere inside its vertical run; fillRuns looks for
// the top of the run when it takes the seed off the stack.
struct Seed {
    std::int32_t x, y;
};

// Compares the three low bytes one by one and leaves the top byte out, so two colours that differ
// just in alpha match. The limit is inclusive: with tolerance 10, channel values 16 and 26 match,
// 16 and 27 do not.
bool withinTolerance(std::uint32_t p, std::uint32_t old, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((old >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// The fill along vertical runs. When the new colour itself matches, filled pixels would match
// again and the walk would never end: a visited mask then stands for "already filled".
template <bool Marked>
void fillRuns(Bmp32& bmp, Seed seed, std::uint32_t newColour, std::uint32_t oldColour, int tolerance)
{
    const int w = bmp.width, h = bmp.height;
    // One byte per pixel, allocated in the Marked variant; in the other it stays empty and is not
    // read.
    std::vector<std::uint8_t> visited;
    if constexpr (Marked)
        visited.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const auto at = [&](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x;
    };
    // Does no bounds check, so callers must test x and y first. Tolerance 0 compares all 32 bits,
    // alpha included, while a larger tolerance ignores alpha.
    const auto match = [&](int x, int y) {
        const std::size_t i = at(x, y);
        if constexpr (Marked)
            if (visited[i])
                return false;
        const std::uint32_t p = bmp.pixels[i];
        return tolerance == 0 ? p == oldColour : withinTolerance(p, oldColour, tolerance);
    };
    // Seeds wait on a stack that grows as the area needs: a maze can hold more pending seeds
    // than any fixed bound, and stopping there would leave it half filled.
    thread_local std::vector<Seed> stack;
    // The stack outlives the call and keeps its capacity for the next fill on this thread, so it
    // has to be emptied before use.
    stack.clear();
    stack.push_back(seed);
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        // A seed can be stale because another seed has filled its run meanwhile. The walk then
        // begins one row below and stops at once unless that pixel still matches.
        int start = s.y + 1;
        if (match(s.x, s.y)) {
            // Climbs until the row above no longer matches or the bitmap ends; row then stands one
            // above the run, hence the + 1.
            int row = s.y;
            while (row >= 0 && match(s.x, row))
                --row;
            start = row + 1;
        }
        // These say whether the neighbouring column is inside a matching run at the current row,
        // so that a run gets one seed and not one per pixel. If the left column matches at rows 2,
        // 3 and 5, seeds are pushed for rows 2 and 5.
        bool left = false, right = false;
        for (int row = start; row < h && match(s.x, row); ++row) {
            // Without the mask, this write is what stops the pixel from matching again, so the
            // unmarked variant must not be used with a new colour that matches the old one.
            bmp.pixels[at(s.x, row)] = newColour;
            if constexpr (Marked)
                visited[at(s.x, row)] = 1;
            if (s.x >= 1) {
                const bool m = match(s.x - 1, row);
                if (!left && m) {
                    stack.push_back({s.x - 1, row});
                    left = true;
                } else if (left && !m) {
                    left = false;
                }
            }
            if (s.x < w - 1) {
                const bool m = match(s.x + 1, row);
                if (!right && m) {
                    stack.push_back({s.x + 1, row});
                    right = true;
                } else if (right && !m) {
                    right = false;
                }
            }
        }
    }
}

void plot(Bmp32& bmp, std::int64_t x, std::int64_t y, std::uint32_t colour)
{
    // The test and the index are in 64 bits, so positions far outside the bitmap are dropped
    // without wrapping round.
    if (x >= 0 && y >= 0 && x < bmp.width && y < bmp.height)
        bmp.pixels[static_cast<std::size_t>(y * bmp.width + x)] = colour;
}

// Steps k of a walk start + sign * k (k = 0 .. n) that land in [0, size).
void insideSteps(std::int64_t start, int sign, std::int64_t n, std::int64_t size, std::int64_t& k0,
                 std::int64_t& k1)
{
    // A walk from -3 with n = 10 and size 5 gives k0 = 3 and k1 = 7, which are positions 0 to 4.
    // If no step lands inside, k0 ends up above k1 and the caller's loop does not run.
    if (sign > 0) {
        k0 = std::max<std::int64_t>(0, -start);
        k1 = std::min<std::int64_t>(n, size - 1 - start);
    } else {
        // Walking down, the bounds swap roles: from 7 with size 5, step 3 is the first inside
        // (position 4) and step 7 the last (position 0).
        k0 = std::max<std::int64_t>(0, start - (size - 1));
        k1 = std::min<std::int64_t>(n, start);
    }
}

// Strips the direction flag and rounds 1/256 pixels to the nearest pixel, halves upwards: 383
// gives 1 and 384, which is 1.5 pixels, gives 2.
int roundCrossing(std::uint32_t c)
{
    return static_cast<int>(((c & ~gr32::kCrossingUp) + 128) >> 8);
}

} // namespace

std::uint32_t vclToArgb(std::int32_t colour)
{
    // The mask comes after resolving, so that just the three colour bytes reach the conversion.
    return colorRefToArgb(resolveSysColour(colour) & 0x00FFFFFFu);
}

QColor vclToQColor(std::int32_t colour)
{
    const std::uint32_t ref = resolveSysColour(colour);
    // Red sits in the lowest byte, then green, then blue: a resolved 0x00FFFF becomes red 255,
    // green 255, blue 0. The result is opaque.
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>(ref >> 8 & 0xFF),
                  static_cast<int>(ref >> 16 & 0xFF), 255);
}

void Bmp32::floodFill(int x, int y, std::uint32_t newColour, std::uint32_t oldColour, int tolerance)
{
    // The old colour comes from the caller and is not read from the bitmap.
    if (newColour == oldColour || tolerance < 0 || !contains(x, y))
        return;
    // With tolerance 0 a match would need equal colours, which the test above has ruled out. With
    // tolerance 20, replacing 0xFF000000 by 0xFF0A0A0A still matches, so the fill needs its mask.
    const bool newMatches = tolerance == 0 ? false : withinTolerance(newColour, oldColour, tolerance);
    if (newMatches)
        fillRuns<true>(*this, {x, y}, newColour, oldColour, tolerance);
    else
        fillRuns<false>(*this, {x, y}, newColour, oldColour, tolerance);
}

void Bmp32::drawLine(int x1, int y1, int x2, int y2, std::uint32_t colour, bool includeEnd)
{
    if (isEmpty())
        return;
    // A line whose two ends coincide lands here as well and draws its one pixel if includeEnd is
    // set.
    if (x1 == x2 || y1 == y2) {
        // Axis lines run from the start towards the end, the end itself left out.
        const bool vertical = x1 == x2;
        const std::int64_t from = vertical ? y1 : x1, to = vertical ? y2 : x2;
        if (from != to) {
            const int sign = to > from ? 1 : -1;
            std::int64_t k0 = 0, k1 = 0;
            // The step count is the distance less one: from 2 to 5 it is 2, which draws 2, 3 and 4
            // and leaves 5 to includeEnd. Clipping first keeps the loop within the bitmap's size
            // however long the line is.
            insideSteps(from, sign, (to > from ? to - from : from - to) - 1, vertical ? height : width, k0,
                        k1);
            for (std::int64_t k = k0; k <= k1; ++k) {
                const std::int64_t v = from + sign * k;
                if (vertical)
                    plot(*this, x1, v, colour);
                else
                    plot(*this, v, y1, colour);
            }
        }
        if (includeEnd)
            plot(*this, x2, y2, colour);
        return;
    }
    std::int64_t ex = x2, ey = y2;
    // A tie counts as y-major, so exact diagonals step along y.
    const auto xMajor = [](std::int64_t dx, std::int64_t dy) { return std::abs(dx) > std::abs(dy); };
    if (!includeEnd) {
        // The line to one step short of the end along the major axis, that end drawn.
        if (xMajor(ex - x1, ey - y1))
            ex -= ex > x1 ? 1 : -1;
        else
            ey -= ey > y1 ? 1 : -1;
        // Reached by a diagonal of a single step, such as (0,0) to (1,1), which draws nothing when
        // the end is left out.
        if (ex == x1 || ey == y1)
            return;
    }
    const std::int64_t dx = ex - x1, dy = ey - y1;
    const bool alongX = xMajor(dx, dy);
    const std::int64_t majorStart = alongX ? x1 : y1, minorStart = alongX ? y1 : x1;
    // Both coordinates differ here, so n is at least 1 and the division by 2 * n is defined.
    const std::int64_t n = std::abs(alongX ? dx : dy), m = std::abs(alongX ? dy : dx);
    const int majorSign = (alongX ? dx : dy) > 0 ? 1 : -1, minorSign = (alongX ? dy : dx) > 0 ? 1 : -1;
    std::int64_t k0 = 0, k1 = 0;
    // This clips along the major axis; the minor coordinate is tested by plot.
    insideSteps(majorStart, majorSign, n, alongX ? width : height, k0, k1);
    for (std::int64_t k = k0; k <= k1; ++k) {
        // Nearest to m * k / n, halves away from the start; a line across the whole 32-bit
        // plane needs more than 64 bits for the product.
        const auto step = static_cast<std::int64_t>((static_cast<__int128>(2 * m) * k + n) / (2 * n));
        // From (0,0) to (5,2), n is 5 and m is 2, so step is (4k + 5) / 10 and runs 0, 0, 1, 1, 2,
        // 2.
        const std::int64_t minor = minorStart + minorSign * step;
        const std::int64_t major = majorStart + majorSign * k;
        if (alongX)
            plot(*this, major, minor, colour);
        else
            plot(*this, minor, major, colour);
    }
}

void Bmp32::drawPolygon(const std::vector<Point>& points, std::uint32_t colour, bool includeEnd)
{
    if (points.empty())
        return;
    // A lone point is blended by its alpha, whereas drawLine stores the colour as it is.
    if (points.size() == 1) {
        const Point p = points.front();
        const std::uint32_t a = colour >> 24;
        if (!contains(p.x, p.y) || a == 0)
            return;
        std::uint32_t& d = pixel(p.x, p.y);
        d = a == 255 ? colour : blendArgb(colour, d, static_cast<int>(a));
        return;
    }
    // The modulo closes the outline from the last point to the first. With includeEnd off, an edge
    // leaves its end to the next edge, which starts there.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        drawLine(a.x, a.y, b.x, b.y, colour, includeEnd);
    }
}

void Bmp32::fillPolygon(const std::vector<Point>& points, std::uint32_t colour)
{
    if (points.size() < 3 || isEmpty())
        return;
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    for (const Point& p : points) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    // hi may equal height, one past the last row, so the row loop below also tests y against
    // height.
    lo = std::clamp(lo, 0, height);
    hi = std::clamp(hi, 0, height);
    if (lo >= hi)
        return;
    // Crossings hold x in 1/256 pixel in 31 bits; points far outside are pulled in so that the
    // scaling cannot overflow (their edges are clamped to the bitmap anyway).
    constexpr std::int64_t kFar = std::numeric_limits<std::int32_t>::max() / 2;
    std::vector<gr32::EdgePoint> edges;
    edges.reserve(points.size());
    for (const Point& p : points)
        edges.push_back(
            {static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{p.x} * 256, -kFar, kFar)), p.y});
    // One list of crossings per row from lo to hi inclusive, indexed by y - lo.
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(hi - lo + 1));
    // The last 1/256 step inside the right edge, 2559 for a width of 10. The cap applied below
    // keeps it within the 31 bits a crossing has for x.
    const std::int64_t xMax = std::int64_t{width} * 256 - 1;
    gr32::scanPolygonEdges(
        edges, {0, lo, static_cast<std::int32_t>(std::min<std::int64_t>(xMax, 0x7FFFFFFE)), height - 1},
        rows);
    for (int y = lo; y <= hi && y < height; ++y) {
        auto& row = rows[static_cast<std::size_t>(y - lo)];
        if (row.size() < 2)
            continue;
        // The order goes by x alone; with the direction flag left in, it would disturb the
        // comparison.
        std::stable_sort(row.begin(), row.end(), [](std::uint32_t a, std::uint32_t b) {
            return (a & ~gr32::kCrossingUp) < (b & ~gr32::kCrossingUp);
        });
        // A span is filled while the winding is not zero. Crossings up, up, down, down give 1, 2,
        // 1, 0, so an overlap of two outlines in the same direction stays filled.
        int winding = (row[0] & gr32::kCrossingUp) ? 1 : -1;
        std::uint32_t* line = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = 1; i < row.size(); ++i) {
            if (winding != 0) {
                // Both ends are painted. A crossing at the right edge can round up to width
                // itself, 2559 to 10 for a width of 10, hence the limit on to.
                const int from = roundCrossing(row[i - 1]), to = std::min(width - 1, roundCrossing(row[i]));
                for (int x = from; x <= to; ++x)
                    line[x] = colour;
            }
            winding += (row[i] & gr32::kCrossingUp) ? 1 : -1;
        }
    }
}

void Bmp32::scroll(int dx, int dy, bool fillUncovered, std::uint32_t colour)
{
    if (isEmpty() || (dx == 0 && dy == 0))
        return;
    // Widened before abs, as the smallest int has no positive counterpart. A picture moved out
    // entirely leaves the bitmap unchanged unless fillUncovered is set.
    if (std::abs(std::int64_t{dx}) >= width || std::abs(std::int64_t{dy}) >= height) {
        if (fillUncovered)
            fill(colour);
        return;
    }
    const std::int64_t total = static_cast<std::int64_t>(pixels.size());
    // The picture moves as one block: width 10, dx 2 and dy 1 shift it by 12 pixels. Pixels pushed
    // over a row's edge land in the neighbouring row, in the strip the fill below paints over.
    // Source and target overlap, so memmove is required.
    const std::int64_t shift = std::int64_t{dy} * width + dx;
    const std::int64_t count = total - std::abs(shift);
    if (count > 0) {
        if (shift > 0)
            std::memmove(pixels.data() + shift, pixels.data(), static_cast<std::size_t>(count) * 4);
        else if (shift < 0)
            std::memmove(pixels.data(), pixels.data() - shift, static_cast<std::size_t>(count) * 4);
    }
    if (!fillUncovered)
        return;
    // With height 8 and dy = -3, rows 0 to 4 keep picture and rows 5 to 7 are filled whole; the
    // kept rows lose just the strip that dx uncovers.
    const int rowFrom = dy > 0 ? dy : 0, rowTo = dy < 0 ? height + dy : height; // rows keeping a picture
    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (y < rowFrom || y >= rowTo)
            std::fill(line, line + width, colour);
        else if (dx > 0)
            std::fill(line, line + dx, colour);
        else if (dx < 0)
            std::fill(line + width + dx, line + width, colour);
    }
}

QImage renderPreview(const Bmp32& bmp, QSize size, std::int32_t background, int fitMode, bool centre,
                     int checkerSize, std::int32_t checkerColour1, std::int32_t checkerColour2, float scale)
{
    // An empty size still yields an image of one pixel.
    const int cw = std::max(1, size.width()), ch = std::max(1, size.height());
    Img32 canvas;
    canvas.setSize(cw, ch, vclToArgb(background));
    // The checkers replace the background on the whole canvas. With size 8, pixel (8,0) has cells
    // 1 and 0 and takes the second colour; (8,8) has 1 and 1 and takes the first.
    if (checkerSize >= 1) {
        const std::uint32_t c1 = vclToArgb(checkerColour1), c2 = vclToArgb(checkerColour2);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                canvas.pixel(x, y) = (((x / checkerSize) ^ (y / checkerSize)) & 1) ? c2 : c1;
    }
    if (!bmp.isEmpty()) {
        // Mode 1 stretches to the canvas, 2 applies scale, 3 fits with the proportions kept, and
        // other values leave the bitmap's own size.
        int w = bmp.width, h = bmp.height;
        if (fitMode == 1) {
            w = cw;
            h = ch;
        } else if (fitMode == 2) {
            w = static_cast<int>(std::nearbyint(static_cast<float>(bmp.width) * scale));
            h = static_cast<int>(std::nearbyint(static_cast<float>(bmp.height) * scale));
        } else if (fitMode == 3) {
            const float rh = static_cast<float>(ch) / static_cast<float>(bmp.height);
            const float rw = static_cast<float>(cw) / static_cast<float>(bmp.width);
            // The smaller ratio decides, so that both sides fit: a 400 x 100 bitmap on a 200 x 100
            // canvas has ratios 0.5 and 1 and becomes 200 x 50.
            if (rw < rh) {
                w = cw;
                h = static_cast<int>(std::nearbyint(static_cast<float>(bmp.height) * rw));
            } else {
                h = ch;
                w = static_cast<int>(std::nearbyint(static_cast<float>(bmp.width) * rh));
            }
        }
        // For a picture larger than the canvas these turn negative, and clip cuts it on both
        // sides.
        const int left = centre ? (cw - w) / 2 : 0, top = centre ? (ch - h) / 2 : 0;
        gr32::Rect clip{0, 0, cw, ch};
        (void)canvas.transfer({left, top, left + w, top + h}, clip, bmp, {0, 0, bmp.width, bmp.height},
                              bmp.stretchFilter, bmp.drawMode, bmp.combineMode, bmp.masterAlpha);
    }
    // The image gets its own copy of the rows, so it outlives canvas. RGB32 ignores the alpha
    // byte.
    QImage out(cw, ch, QImage::Format_RGB32);
    for (int y = 0; y < ch; ++y)
        std::memcpy(out.scanLine(y), canvas.pixels.data() + static_cast<std::size_t>(y) * cw,
                    static_cast<std::size_t>(cw) * 4);
    return out;
}

} // namespace devtool
