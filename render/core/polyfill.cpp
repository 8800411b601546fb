/*
 * Fills fixed-point polygons with anti-aliasing in three stages, and draws a soft-edged disc
 * separately. buildSpanList scales the outlines to a sub-sample grid and has scanPolygonEdges
 * record where each sub-row is crossed; rasterizeSpans folds the sorted crossings of S sub-rows
 * into one row of coverage counts; fillPolygonsAA turns the counts into alpha and mixes the colour
 * in. Building and rasterizing need the same quality index, since the span table does not store
 * it. Work buffers are thread-local and reused by later calls.
 */
#include "render/core/polyfill.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gr32 {

// The range is checked while the value is still a double, because casting an out-of-range double
// to int32 is undefined. 1.5 gives 98304; -32768 just fits, while 32768 gives 2147483648 and is
// refused. On false, out keeps its old value.
bool toFixed(double v, std::int32_t& out)
{
    const double r = std::nearbyint(v * 65536.0);
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;
    out = static_cast<std::int32_t>(r);
    return true;
}

// Each polygon adds an even number of crossings to a row, as many up as down, and both fill rules
// in rasterizeSpans depend on that. Rows are appended to, not cleared, so several polygons can
// share one table.
void scanPolygonEdges(std::span<const EdgePoint> points, const EdgeClip& clip,
                      std::vector<std::vector<std::uint32_t>>& rows)
{
    const std::size_t n = points.size();
    if (n < 3 || rows.empty())
        return;
    const std::int64_t ymin = clip.yMin;
    const std::int64_t ymax =
        std::min<std::int64_t>(clip.yMax, ymin + static_cast<std::int64_t>(rows.size()) - 1);
    if (ymax < ymin)
        return;
    // Rows outside the range are dropped, but an x outside is pinned to the border: dropping it
    // would unbalance the row. buildSpanList passes an xMin of 0, which keeps bit 31 free for the
    // direction.
    const auto add = [&](std::int64_t y, std::int64_t x, bool up) {
        if (y < ymin || y > ymax)
            return;
        x = std::clamp<std::int64_t>(x, clip.xMin, clip.xMax);
        rows[static_cast<std::size_t>(y - ymin)].push_back(static_cast<std::uint32_t>(x) |
                                                           (up ? kCrossingUp : 0u));
    };
    // The direction the outline arrives at the first point with: the last edge that moves.
    int d = 0;
    // Searches backwards past points level with the first one, so that a horizontal closing edge
    // does not hide the direction.
    for (std::size_t i = n - 1; i >= 1; --i) {
        if (points[i].y != points[0].y) {
            d = points[0].y > points[i].y ? 1 : -1;
            break;
        }
    }
    if (d == 0)
        return; // flat: every edge is horizontal
    for (std::size_t i = 1; i <= n; ++i) {
        const EdgePoint a = points[i - 1], b = points[i % n];
        if (a.y == b.y)
            continue;
        const int sy = b.y > a.y ? 1 : -1;
        // A local top or bottom gets a second crossing of the opposite sense on its own row,
        // so that the vertex opens and closes nothing.
        if (sy != d) {
            // The edge just finished left out its end row and the new one records this row once,
            // so without the extra crossing the count would be odd. In the triangle (0,0), (4,4),
            // (0,4), row 0 gets two crossings at x 0, and so does row 4.
            add(a.y, a.x, sy > 0);
            d = sy;
        }
        const std::int64_t ay = a.y, by = b.y, ax = a.x, bx = b.x;
        const std::int64_t dy = by > ay ? by - ay : ay - by;
        const std::int64_t dx = bx > ax ? bx - ax : ax - bx;
        const std::int64_t sx = bx > ax ? 1 : -1;
        const bool up = by < ay;
        std::int64_t err = (dx % dy) / 2;
        std::int64_t x = ax, y = ay;
        for (std::int64_t k = 0; k < dy; ++k, y += sy) {
            // Rows past the stored range in the walk's direction store nothing more.
            if ((sy > 0 && y > ymax) || (sy < 0 && y < ymin))
                break;
            add(y, x, up);
            err += dx;
            if (err > dy) {
                err -= dy;
                x += sx;
                if (err > dy) {
                    x += sx;
                    if (err - dy > dy) {
                        // Flat edges move many columns per row, and the division replaces a loop
                        // of single steps. With dx 10 and dy 2, x moves 1, 1 and then 3, which is
                        // 5 in all, and err ends at 0.
                        x += sx * ((err - 1) / dy);
                        err = ((err - 1) % dy) - dy + 1;
                    } else {
                        err -= dy;
                    }
                }
            }
        }
    }
}

bool buildSpanList(int width, int height, const FixedPolygonList& polygons, int q, SpanList& out)
{
    out.firstRow = 0;
    const auto nothing = [&out] {
        out.rows.clear();
        return false;
    };
    if (q < 0 || q > 4 || width <= 0 || height <= 0)
        return nothing();
    const int shift = kQualityShift[q];
    const std::int64_t S = std::int64_t{1} << shift;
    const std::int64_t maxX = width * S - 1, maxY = height * S - 1;
    // Crossings keep their x in 31 bits.
    if (maxX >= 0x7FFFFFFF || maxY >= 0x7FFFFFFF)
        return nothing();

    // The same 2047 is added at every quality, so the coarser grids round slightly less than half.
    // Shifted down by at least 11 bits, every sub-sample coordinate fits 32 bits.
    thread_local std::vector<std::vector<EdgePoint>> subs; // kept between calls with its storage
    std::size_t kept = 0;
    std::int64_t ymin = std::numeric_limits<std::int64_t>::max(),
                 ymax = std::numeric_limits<std::int64_t>::min();
    for (const FixedPolygon& poly : polygons) {
        if (poly.size() < 3)
            continue;
        if (kept == subs.size())
            subs.emplace_back();
        auto& sp = subs[kept++];
        sp.clear();
        for (const FixedPoint& p : poly) {
            // The right shift rounds towards minus infinity, so negative coordinates use the same
            // grid. At q 0 a point one pixel in, 65536, gives 67583 >> 11 = 32, the first
            // sub-sample of pixel 1.
            const EdgePoint s{static_cast<std::int32_t>((std::int64_t{p.x} + 2047) >> (16 - shift)),
                              static_cast<std::int32_t>((std::int64_t{p.y} + 2047) >> (16 - shift))};
            ymin = std::min<std::int64_t>(ymin, s.y);
            ymax = std::max<std::int64_t>(ymax, s.y);
            sp.push_back(s);
        }
    }
    if (kept == 0)
        return nothing();
    ymin = std::clamp<std::int64_t>(ymin, 0, maxY);
    ymax = std::clamp<std::int64_t>(ymax, 0, maxY);
    // A shape wholly above or below the target has both ends clamped to one row and stops here
    // too.
    if (ymin >= ymax)
        return nothing();
    out.firstRow = static_cast<std::int32_t>(ymin);
    // A span table handed in again keeps its rows' storage: filling is allocation-free once warm.
    out.rows.resize(static_cast<std::size_t>(ymax - ymin + 1));
    for (auto& row : out.rows) {
        row.clear();
        row.reserve(4);
    }
    const EdgeClip clip{0, static_cast<std::int32_t>(ymin), static_cast<std::int32_t>(maxX),
                        static_cast<std::int32_t>(ymax)};
    for (std::size_t pi = 0; pi < kept; ++pi)
        scanPolygonEdges(subs[pi], clip, out.rows);
    // Rows hold a handful of crossings: an insertion sort is stable and allocates nothing.
    for (auto& row : out.rows) {
        // The direction bit is masked out of the comparison, otherwise upward crossings would sort
        // behind all downward ones.
        for (std::size_t i = 1; i < row.size(); ++i) {
            const std::uint32_t c = row[i];
            std::size_t j = i;
            for (; j > 0 && (row[j - 1] & ~kCrossingUp) > (c & ~kCrossingUp); --j)
                row[j] = row[j - 1];
            row[j] = c;
        }
    }
    return true;
}

// Works like a difference array: span ends add their change of coverage to two cells, and a
// running sum turns the changes into counts. Rows must be sorted by x, as buildSpanList leaves
// them.
void rasterizeSpans(const SpanList& spans, int q, bool nonZero, const SpanSink& sink)
{
    if (q < 0 || q > 4 || spans.rows.empty())
        return;
    const int shift = kQualityShift[q];
    const std::int64_t S = std::int64_t{1} << shift;
    const std::int64_t ymin = spans.firstRow;
    const std::int64_t rows = static_cast<std::int64_t>(spans.rows.size());
    thread_local std::vector<std::int32_t> cells;
    const std::int64_t rEnd = (ymin + rows + S - 1) >> shift;
    for (std::int64_t r = ymin >> shift; r < rEnd; ++r) {
        // Table index of this pixel row's first sub-row, negative when the shape starts inside the
        // pixel. With S 32 and firstRow 40, pixel row 1 has base -8.
        const std::int64_t base = r * S - ymin;
        const std::int64_t from = std::max<std::int64_t>(base, 0), to = std::min(base + S, rows);
        std::uint32_t xlo = 0x7FFFFFFF, xhi = 0;
        bool any = false;
        for (std::int64_t i = from; i < to; ++i) {
            const auto& row = spans.rows[static_cast<std::size_t>(i)];
            if (row.size() < 2)
                continue;
            any = true;
            xlo = std::min(xlo, row.front() & ~kCrossingUp);
            xhi = std::max(xhi, row.back() & ~kCrossingUp);
        }
        if (!any)
            continue;
        const std::int64_t e = xlo >> shift;
        // Leaves room for the extra cell that open writes after the one holding x. The count can
        // therefore reach past the right border of the target, so the sink must clip.
        const std::int64_t count = ((xhi + S - 1) >> shift) - e + 2;
        if (static_cast<std::int64_t>(cells.size()) < count)
            cells.resize(static_cast<std::size_t>(count + 64));
        std::fill_n(cells.begin(), count, 0);
        // An opening at x gives its own pixel S - 1 - frac and later pixels S - 1; a closing takes
        // the same away. With S 4, a span from 1 to 10 leaves 2, 1, -1, -2 in the cells, which sum
        // up to coverage 2, 3, 2, 0.
        const auto open = [&](std::uint32_t x, int sign) {
            const std::int64_t cell = (x >> shift) - e;
            const int frac = static_cast<int>(x & (S - 1));
            cells[static_cast<std::size_t>(cell)] += sign * (static_cast<int>(S - 1) - frac);
            cells[static_cast<std::size_t>(cell + 1)] += sign * frac;
        };
        for (std::int64_t i = from; i < to; ++i) {
            const auto& row = spans.rows[static_cast<std::size_t>(i)];
            if (row.size() < 2)
                continue;
            if (nonZero) {
                // A span runs from where the winding sum leaves zero to where it returns, so two
                // overlapping shapes of the same direction (sums 1, 2, 1, 0) fill as one.
                int sum = 0;
                for (const std::uint32_t c : row) {
                    const std::uint32_t x = c & ~kCrossingUp;
                    if (sum == 0)
                        open(x, 1);
                    sum += (c & kCrossingUp) ? 1 : -1;
                    if (sum == 0)
                        open(x, -1);
                }
            } else {
                for (std::size_t k = 0; k + 1 < row.size(); k += 2) {
                    open(row[k] & ~kCrossingUp, 1);
                    open(row[k + 1] & ~kCrossingUp, -1);
                }
            }
        }
        std::int32_t run = 0;
        for (std::int64_t j = 0; j < count; ++j) {
            run += cells[static_cast<std::size_t>(j)];
            cells[static_cast<std::size_t>(j)] = run;
        }
        // The counts lie in a buffer that the next pixel row overwrites, so the sink has to finish
        // with them before returning. Pixel rows without crossings are not reported.
        sink(static_cast<int>(r), static_cast<int>(e), static_cast<int>(count), cells.data());
    }
}

void fillPolygonsAA(Img32& target, const FixedPolygonList& polygons, std::uint32_t argb, int q, bool nonZero,
                    int mode)
{
    if (target.isEmpty() || q < 0 || q > 4)
        return;
    thread_local SpanList spans;
    if (!buildSpanList(target.width, target.height, polygons, q, spans))
        return;
    const int k = kCoverageGain[q];
    const std::uint32_t rgb = argb & 0xFFFFFFu;
    const int A = static_cast<int>(argb >> 24);
    rasterizeSpans(spans, q, nonZero, [&](int row, int x, int count, const std::int32_t* coverage) {
        if (row < 0 || row >= target.height)
            return;
        std::uint32_t* line = target.pixels.data() + static_cast<std::size_t>(row) * target.width;
        for (int j = 0; j < count && x + j < target.width; ++j) {
            const int a = ((coverage[j] * k) >> 8) & 0xFF;
            std::uint32_t& px = line[x + j];
            if (mode == 0) {
                // Adding 1 lets full coverage keep the whole of A: 256 * 255 >> 8 = 255. An
                // uncovered cell has w at most 255, falls under the limit and leaves its pixel
                // alone.
                const int w = (a + 1) * A;
                if (w >= 256)
                    px = blendArgb(static_cast<std::uint32_t>(a) << 24 | rgb, px, w >> 8);
                continue;
            }
            const int g = a * A / 255;
            if (g == 0)
                continue;
            const int fa = static_cast<int>(px >> 24);
            if (fa == 0 || g == 255) {
                px = static_cast<std::uint32_t>(g) << 24 | rgb;
                continue;
            }
            // The union of both alphas: 128 and 128 give 192. It is at least g, hence never 0 in
            // the division below.
            const int L = fa + g - fa * g / 255;
            std::uint32_t outPx = static_cast<std::uint32_t>(L) << 24;
            for (int sh = 0; sh < 24; sh += 8) {
                const int c = static_cast<int>((px >> sh) & 0xFF), sc = static_cast<int>((argb >> sh) & 0xFF);
                const int u = c * fa;
                // Channels are mixed multiplied by their alpha, then divided by L through 65535 /
                // L. With both alphas 128, colour 200 over 100 gives v 150 and t 25, and 125 * 341
                // >> 8 = 166.
                const int v = sc * g / 256 + u / 256;
                const int t = (u >> 8) * g / 256;
                const int ch = ((v > t ? v - t : 0) * (65535 / L)) >> 8;
                outPx |= (static_cast<std::uint32_t>(ch) & 0xFF) << sh;
            }
            px = outPx;
        }
    });
}

void drawDiscAA(Img32& target, std::uint32_t argb, std::int32_t cx, std::int32_t cy, float radius,
                float softness)
{
    if (target.isEmpty() || !std::isfinite(radius) || !std::isfinite(softness) || !(softness > 0.0f))
        return;
    const float x = static_cast<float>(cx) / 65536.0f, y = static_cast<float>(cy) / 65536.0f;
    const float r = radius, s = softness;
    // Clamped while still float, since converting an out-of-range float to int is undefined and
    // pixel() checks no bounds.
    const float rowFrom = std::clamp(std::max(y - r - s, 0.0f), 0.0f, static_cast<float>(target.height));
    const float rowTo = std::min(y + r + s, static_cast<float>(target.height));
    const float colFrom = std::clamp(std::max(x - r - s, 0.0f), 0.0f, static_cast<float>(target.width));
    const float colTo = std::clamp(std::min(x + r + s, static_cast<float>(target.width)), 0.0f,
                                   static_cast<float>(target.width));
    const int jEnd = static_cast<int>(colTo);
    for (int i = static_cast<int>(rowFrom); static_cast<float>(i) < rowTo; ++i) {
        for (int j = static_cast<int>(colFrom); j < jEnd; ++j) {
            const float d = static_cast<float>(std::hypot(static_cast<float>(static_cast<float>(j) - x),
                                                          static_cast<float>(static_cast<float>(i) - y)));
            std::uint32_t& p = target.pixel(j, i);
            if (r - s / 2 > d) {
                p = argb;
            } else if (r + s / 2 > d) {
                // Falls from 255 at the inner end of the ramp through 127 at the radius to 0 at
                // the outer end; radius 5, softness 2 and d 5.5 give 63.
                const int v = static_cast<int>((r - d) * 2 / s * 127.5 + 127.5);
                std::uint32_t out = 0;
                for (int sh = 0; sh < 32; sh += 8) {
                    const int pb = static_cast<int>((p >> sh) & 0xFF),
                              ab = static_cast<int>((argb >> sh) & 0xFF);
                    out |= (static_cast<std::uint32_t>((pb * 256 + (ab - pb) * v + 128) >> 8) & 0xFF) << sh;
                }
                p = out;
            }
        }
    }
}

} // namespace gr32
