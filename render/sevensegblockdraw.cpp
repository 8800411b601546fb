/*
 * Paints a grid of segment digits into a working canvas and publishes the result in a second one.
 * Set-up copies the layout record, sizes a square canvas, builds the lamp and display maps, then
 * lays out each cell as fixed-point outlines and paints the whole block once. After that, a
 * segment or pattern change updates one stored pattern, repaints that digit in the working canvas
 * and copies its rectangle across. The outlines, last painted patterns and rectangles kept per
 * digit are what make the partial repaint possible, so a successful set-up must come before any
 * update.
 */
#include "render/sevensegblockdraw.h"

#include "render/core/segoutline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Lamp numbers outside 0 to 623 are left out of lampMap, so such a segment has no lamp entry.
constexpr int kHighestLamp = 623;

// The side is the block's diagonal plus one, so the corners stay on the canvas at any angle. For
// 60 by 80 the halves are 30 and 40, hypot gives 50, and (50 + 0.5) * 2 is 101.
std::int64_t canvasFor(std::int64_t w, std::int64_t h)
{
    return static_cast<std::int64_t>((static_cast<double>(static_cast<float>(std::hypot(
                                          static_cast<double>(w / 2), static_cast<double>(h / 2)))) +
                                      0.5) *
                                     2);
}

} // namespace

// Returns false for an empty size, a canvas over the limit or a coordinate that does not fit fixed
// point. The caller must then treat the object as not ready.
bool SevenSegBlockDraw::setup(const tamb::LayoutSevenSegBlock& e)
{
    // Cleared before any check, so an early return leaves the update methods and digitRects
    // refusing work instead of using half-replaced data from an earlier set-up.
    ready = false;
    geometryFault = false;
    if (e.width <= 0 || e.height <= 0)
        return false;
    thickness = e.thickness, spacing = e.spacing;
    horzPercent = e.horizontalSpacing, vertPercent = e.verticalSpacing;
    slant = e.slant, chop = e.chop, centre = e.centre, style = e.blockStyle, angle = e.angle;
    rows = e.rows, columns = e.columns, rowSpacing = e.rowSpacing, columnSpacing = e.columnSpacing;
    cellWidthProp = e.digitWidth, cellHeightProp = e.digitHeight, offset = e.offset;
    backColour = e.backgroundColour, onColour = e.onColour, offColour = e.offColour;
    // Clearing the top byte gives the area outside the cells a zero top byte; redrawAll fills the
    // canvas with this value before painting the backing.
    surround = e.faceColour & 0x00FFFFFFu;
    dpRight = e.pointRight, sixteen = e.fourteenSegments;
    for (int i = 0; i < kDigits; ++i) {
        const auto u = static_cast<std::size_t>(i);
        dpOn[u] = e.digitTables[0][u] != 0;
        programmable[u] = e.digitTables[1][u] != 0;
        zeroOn[u] = e.digitTables[2][u] != 0;
        autoDp[u] = e.digitTables[3][u] != 0;
        dpOff[u] = e.digitTables[4][u] != 0;
        enabled[u] = e.digitTables[5][u] != 0;
    }
    segmentLamps = e.digitEntries;
    digitNumbers = e.digitLamps; // base tag 57 holds the display digit of each cell
    patterns.fill(0);
    // Resetting the records also drops their valid flags. Cells that belonged to a larger earlier
    // grid then count as not laid out and are not painted.
    digits.fill(DigitRecord{});
    for (auto& r : digitPixelRects)
        r.fill(0);
    level = 255;
    digitMap.clear();
    lampMap.clear();

    // Sizes come from the layout: keep everything in 64 bits and refuse a canvas that would not fit.
    const std::int64_t W =
        (std::int64_t{columns} - 1) * columnSpacing + std::int64_t{columns} * cellWidthProp;
    const std::int64_t H = (std::int64_t{rows} - 1) * rowSpacing + std::int64_t{rows} * cellHeightProp;
    // A coarse bound of 16384 either way is applied before the size is computed; the tighter limit
    // of 4096 is tested on the resulting side.
    if (std::llabs(W) > 4 * kMaxCanvas || std::llabs(H) > 4 * kMaxCanvas)
        return false;
    const std::int64_t size = canvasFor(W, H);
    if (size <= 0 || size > kMaxCanvas)
        return false;
    canvasSize = static_cast<std::int32_t>(size);
    // Centres the block on the canvas, which is also the pivot for rotation. A 60 by 80 block on a
    // 101 canvas starts at 50 - 30 = 20 across and 50 - 40 = 10 down.
    canvasOffsetX = static_cast<std::int32_t>(canvasSize / 2 - W / 2);
    canvasOffsetY = static_cast<std::int32_t>(canvasSize / 2 - H / 2);
    // A single cell fills the component when their canvases agree. A grid whose cells add up to the
    // component's size would pass the same test, and its cells must stay SSWidth x SSHeight.
    if (std::int64_t{rows} * columns == 1 && canvasSize == canvasFor(e.width, e.height))
        cellWidth = e.width, cellHeight = e.height;
    else
        cellWidth = cellWidthProp, cellHeight = cellHeightProp;
    work.setSize(canvasSize, canvasSize, 0);
    output.setSize(canvasSize, canvasSize, 0);

    // Entries of -2 are squeezed out, and a cell then takes the number at its own index in the
    // shortened list. With -2, 5, 7 the first cell gets 5 and the second gets 7. Programmable
    // cells still use up their index.
    std::vector<std::int32_t> numbers;
    for (const std::int32_t v : digitNumbers)
        if (v != -2)
            numbers.push_back(v);
    for (int i = 0; i < kDigits; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (programmable[u]) {
            for (int k = 0; k < 8; ++k) {
                // The key matches what setSegment takes apart again: digit 3, segment 2 is stored
                // as 3 * 8 + 2 = 26.
                const std::int32_t lamp = segmentLamps[u][static_cast<std::size_t>(k)];
                if (lamp >= 0 && lamp <= kHighestLamp)
                    lampMap.emplace_back(i * 8 + k, lamp);
            }
        } else if (u < numbers.size() && numbers[u] >= 0 && numbers[u] <= 63) {
            digitMap.emplace_back(i, numbers[u]);
        }
    }

    layoutDigits();
    // The flag may come from a cell bound, an outline or the backing, so it is tested after all
    // painting. Both canvases are released on failure.
    if (geometryFault) {
        work = Img32{};
        output = Img32{};
        return false;
    }
    ready = true;
    return true;
}

// Walks the grid row by row and stops after 48 cells. Each cell gets its outlines first, because
// the rectangle to copy is measured from the mapped corners and point centre they produce.
void SevenSegBlockDraw::layoutDigits()
{
    std::fill(output.pixels.begin(), output.pixels.end(), 0u);
    int j = 0;
    for (int row = 0; row < rows && j < kDigits; ++row) {
        for (int column = 0; column < columns && j < kDigits; ++column, ++j) {
            const std::int64_t x0 = (std::int64_t{columnSpacing} + cellWidth) * column + canvasOffsetX;
            const std::int64_t y0 = (std::int64_t{rowSpacing} + cellHeight) * row + canvasOffsetY;
            const std::int64_t x1 = x0 + cellWidth, y1 = y0 + cellHeight;
            // Checked in 64 bits before the casts below, so the values passed on fit 32 bits and
            // lie within the 16.16 range.
            if (std::llabs(x0) > 4 * kMaxCanvas || std::llabs(y0) > 4 * kMaxCanvas ||
                std::llabs(x1) > 4 * kMaxCanvas || std::llabs(y1) > 4 * kMaxCanvas) {
                geometryFault = true;
                return;
            }
            buildDigitOutlines(j, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                               static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1));
            const DigitRecord& d = digits[static_cast<std::size_t>(j)];
            std::int64_t minX = d.corners[0].x, maxX = minX, minY = d.corners[0].y, maxY = minY;
            for (const gr32::FixedPoint& p : d.corners) {
                minX = std::min<std::int64_t>(minX, p.x), maxX = std::max<std::int64_t>(maxX, p.x);
                minY = std::min<std::int64_t>(minY, p.y), maxY = std::max<std::int64_t>(maxY, p.y);
            }
            // The corners widen the box by T toward the point, but the point reaches 1.25 T and
            // its edge ramp half a pixel more: the copied rectangle must hold all of it, or the
            // outer part of the point would never change on screen.
            const auto reach =
                static_cast<std::int64_t>((std::fabs(static_cast<double>(thickness)) / 2.0 + 1.0) * 65536);
            minX = std::min(minX, d.dpCentre.x - reach), maxX = std::max(maxX, d.dpCentre.x + reach);
            minY = std::min(minY, d.dpCentre.y - reach), maxY = std::max(maxY, d.dpCentre.y + reach);
            auto& pr = digitPixelRects[static_cast<std::size_t>(j)];
            // Left and top round down, right and bottom round up, and the last two are exclusive.
            // An extent from 10.25 to 20.25 becomes 10 to 21, so partly covered edge pixels are
            // included.
            pr[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(minX >> 16, 0, canvasSize));
            pr[1] = static_cast<std::int32_t>(std::clamp<std::int64_t>(minY >> 16, 0, canvasSize));
            pr[2] = static_cast<std::int32_t>(std::clamp<std::int64_t>((maxX + 0xFFFF) >> 16, 0, canvasSize));
            pr[3] = static_cast<std::int32_t>(std::clamp<std::int64_t>((maxY + 0xFFFF) >> 16, 0, canvasSize));
            // A digit lying wholly off the canvas gets an all-zero rectangle, for which copyDigit
            // copies nothing.
            if (pr[0] >= pr[2] || pr[1] >= pr[3])
                pr.fill(0);
        }
    }
    if (geometryFault)
        return;
    redrawAll();
}

// Repaints from the bottom up: surround, backing, then digits. The backing must precede the
// digits, since it would cover them otherwise.
void SevenSegBlockDraw::redrawAll()
{
    std::fill(work.pixels.begin(), work.pixels.end(), surround);
    gr32::fillPolygonsAA(work, buildBacking(), backColour, 1, true, 1);
    const std::int64_t count = std::min<std::int64_t>(std::int64_t{rows} * columns, kDigits);
    for (int i = 0; i < count; ++i) {
        DigitRecord& d = digits[static_cast<std::size_t>(i)];
        d.lastPattern = ~d.lastPattern;
        d.lastDpLit = 2;
        if (enabled[static_cast<std::size_t>(i)])
            redrawDigit(i);
    }
    // The whole canvas is copied here because the surround and backing lie partly outside the
    // digit rectangles.
    output = work;
}

// Returns rotated rectangles for the enabled cells. They are not slanted, so the backing stays
// rectangular while the segments on it lean.
gr32::FixedPolygonList SevenSegBlockDraw::buildBacking()
{
    gr32::FixedPolygonList list;
    const auto addRect = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        const float l = static_cast<float>(left), t = static_cast<float>(top), r = static_cast<float>(right),
                    b = static_cast<float>(bottom);
        list.push_back({rotatePoint(l, b), rotatePoint(l, t), rotatePoint(r, t), rotatePoint(r, b)});
    };
    for (int row = 0; row < rows && std::int64_t{row} * columns < kDigits; ++row) {
        const std::int64_t top = canvasOffsetY + (std::int64_t{rowSpacing} + cellHeight) * row;
        const std::int64_t bottom = top + cellHeight;
        const auto cellLeft = [&](int column) {
            return canvasOffsetX + (std::int64_t{columnSpacing} + cellWidth) * column;
        };
        // With no gap between columns, neighbouring enabled cells are joined into one rectangle,
        // which avoids a faint anti-aliased seam at each shared edge. Columns on, on, off, on give
        // two rectangles: 0 to 1 and 3.
        int runStart = -1;
        // Runs one step past the last column. That extra step counts as off and closes a run that
        // reaches the row's end.
        for (int column = 0; column <= columns; ++column) {
            const std::int64_t i = std::int64_t{row} * columns + column;
            // The range tests come first, so enabled is not indexed beyond its 48 entries.
            const bool on = column < columns && i < kDigits && enabled[static_cast<std::size_t>(i)];
            if (columnSpacing != 0) {
                if (on)
                    addRect(cellLeft(column), top, cellLeft(column) + cellWidth, bottom);
                continue;
            }
            if (on && runStart < 0)
                runStart = column;
            if (!on && runStart >= 0) {
                addRect(cellLeft(runStart), top, cellLeft(column - 1) + cellWidth, bottom);
                runStart = -1;
            }
            if (column < columns && i >= kDigits)
                break;
        }
        if (runStart >= 0)
            addRect(cellLeft(runStart), top, cellLeft(columns - 1) + cellWidth, bottom);
    }
    return list;
}

// Brings one digit in the working canvas up to date by comparing the pattern to show with the one
// last painted. It does not touch output: the caller copies the digit or the whole canvas
// afterwards.
void SevenSegBlockDraw::redrawDigit(int n)
{
    const auto u = static_cast<std::size_t>(n);
    DigitRecord& d = digits[u];
    // A cell with zeroOn shows a fixed pattern whatever is stored for it, though the point test
    // below still reads the stored pattern.
    const std::int32_t shown = zeroOn[u] ? (sixteen ? 0xFF : 0x3F) : patterns[u];
    if (!enabled[u])
        return;
    if (!d.valid) {
        d.lastPattern = shown;
        return;
    }
    // In seven-segment mode the loop ends at bit 6; bit 7 belongs to the decimal point, handled
    // further down.
    const int segs = sixteen ? 16 : 7;
    for (int k = 0; k < segs; ++k) {
        const std::int32_t bit = 1 << k;
        if (((shown ^ d.lastPattern) & bit) == 0)
            continue;
        const gr32::FixedPolygonList one{d.segments[static_cast<std::size_t>(k)]};
        // Erasing first keeps every anti-aliased edge blended over the back colour only.
        maskPolygons(work, one, 1, true);
        gr32::fillPolygonsAA(work, one, (shown & bit) ? onColour : offColour, 1, true, 1);
    }
    d.lastPattern = shown;
    bool lit = false;
    // dpOff overrides every other source. In seven-segment mode autoDp lights the point when bit 1
    // or bit 5 is set, so a pattern of 0x02 lights it and 0x04 does not.
    if (!dpOff[u]) {
        if (sixteen)
            lit = dpOn[u];
        else
            lit = (patterns[u] & 0x80) != 0 || dpOn[u] || (autoDp[u] && (patterns[u] & 0x22) != 0);
    }
    const float radius = static_cast<float>(thickness) / 2;
    // The point is erased and redrawn on each call, changed or not, so the erase has to clear the
    // old soft edge completely.
    eraseDisc(d.dpCentre, radius, 1.0f);
    gr32::drawDiscAA(work, lit ? onColour : offColour, d.dpCentre.x, d.dpCentre.y, radius, 1.0f);
    d.lastDpLit = lit ? 1 : 0;
}

void SevenSegBlockDraw::eraseDisc(gr32::FixedPoint centre, float radius, float softness)
{
    // Every pixel the disc reaches becomes backColour. Painting the disc in backColour would only
    // mix its edge ramp toward it, leaving the previous point showing through a little more on
    // every repaint.
    if (work.isEmpty() || !std::isfinite(radius))
        return;
    const float x = static_cast<float>(centre.x) / 65536.0f, y = static_cast<float>(centre.y) / 65536.0f;
    // Half the soft edge lies outside the nominal radius: a thickness of 3 gives radius 1.5 and a
    // reach of 2.
    const float reach = radius + softness / 2;
    // Clamping as float before the cast keeps the conversion to int in range even when the disc
    // lies far outside the canvas.
    const int i0 = static_cast<int>(std::clamp(y - reach - softness, 0.0f, static_cast<float>(work.height)));
    const int i1 =
        static_cast<int>(std::clamp(std::ceil(y + reach + softness), 0.0f, static_cast<float>(work.height)));
    const int j0 = static_cast<int>(std::clamp(x - reach - softness, 0.0f, static_cast<float>(work.width)));
    const int j1 =
        static_cast<int>(std::clamp(std::ceil(x + reach + softness), 0.0f, static_cast<float>(work.width)));
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
            if (reach > static_cast<float>(std::hypot(static_cast<float>(static_cast<float>(j) - x),
                                                      static_cast<float>(static_cast<float>(i) - y))))
                work.pixel(j, i) = backColour;
}

// Turns the polygons into coverage spans and hands each to maskCoverageSpan. If no span list can
// be built, the target is left unchanged.
void SevenSegBlockDraw::maskPolygons(Img32& target, const gr32::FixedPolygonList& polygons, int q,
                                     bool nonZero)
{
    // Kept between calls on the same thread so its storage can be reused.
    thread_local gr32::SpanList spans;
    if (!gr32::buildSpanList(target.width, target.height, polygons, q, spans))
        return;
    gr32::rasterizeSpans(spans, q, nonZero, [&](int y, int x, int count, const std::int32_t* coverage) {
        maskCoverageSpan(target, q, y, x, count, coverage);
    });
}

// Writes the flat back colour wherever the scaled coverage exceeds 3, with no blending. A product
// of 1024 shifts down to 4 and is written; 1023 gives 3 and is skipped.
void SevenSegBlockDraw::maskCoverageSpan(Img32& target, int q, int y, int x, int count,
                                         const std::int32_t* coverage) const
{
    // The bound on q protects the gain table lookup that follows.
    if (q < 0 || q > 4 || y < 0 || y >= target.height)
        return;
    const int gain = gr32::kCoverageGain[q];
    // Kept inside the row: the cell past the last pixel never wraps onto the next row.
    for (int j = 0; j < count && x + j < target.width; ++j)
        if (((coverage[j] * gain) >> 8) > 3)
            target.pixel(x + j, y) = backColour;
}

// Publishes one digit's rectangle, clipped to both canvases. The test x0 < x1 also keeps an empty
// rectangle from reaching copy_n with a non-positive count.
void SevenSegBlockDraw::copyDigit(int n)
{
    const auto& r = digitPixelRects[static_cast<std::size_t>(n)];
    const int x0 = std::max(r[0], 0), x1 = std::min({r[2], work.width, output.width});
    const int y1 = std::min({r[3], work.height, output.height});
    for (int y = std::max(r[1], 0); y < y1 && x0 < x1; ++y)
        std::copy_n(&work.pixel(x0, y), x1 - x0, &output.pixel(x0, y));
}

// Computes everything redrawDigit needs for one cell, so later updates do no geometry.
void SevenSegBlockDraw::buildDigitOutlines(int j, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                           std::int32_t y1)
{
    DigitRecord& d = digits[static_cast<std::size_t>(j)];
    d.valid = true;
    d.cellRect = {x0, y0, x1, y1};
    // The percentage is the share of the cell the digit fills, and the rest is split between both
    // sides. A cell 50 wide at 64 percent leaves 36 * 50 / 100 = 18, or 9 on each side.
    const float ax = static_cast<float>(((100 - std::int64_t{horzPercent}) * cellWidth) / 100) * 0.5f;
    const float ay = static_cast<float>(((100 - std::int64_t{vertPercent}) * cellHeight) / 100) * 0.5f;
    const float l = static_cast<float>(x0) + ax, t = static_cast<float>(y0) + ay;
    const float r = static_cast<float>(x1) - ax, b = static_cast<float>(y1) - ay;
    // Must be set before the first mapPoint call below, which takes the slant's pivot from its
    // bottom edge.
    currentBox = {l, t, r, b};
    d.digitBox = currentBox;

    gr32::SegGeometry<float> g{};
    g.l = l, g.t = t, g.r = r, g.b = b;
    g.T = static_cast<float>(thickness);
    g.h = static_cast<float>(spacing) / 2;
    g.G = static_cast<float>(chop * static_cast<double>(thickness) / 100);
    g.g = g.G / 2;
    g.e = style == 0 ? g.T / 2 : 0.0f;
    g.m = (t + b) / 2;
    g.c = (l + r) * static_cast<float>(centre) / 100;

    const float dRight = dpRight ? g.T : 0.0f, dLeft = dpRight ? 0.0f : g.T;
    d.corners = {mapPoint(l - dLeft, t), mapPoint(r + dRight, t), mapPoint(r + dRight, b),
                 mapPoint(l - dLeft, b)};
    for (auto& s : d.segments)
        s.clear();
    const int segs = sixteen ? 16 : 7;
    for (int k = 0; k < segs; ++k) {
        const auto verts = sixteen ? gr32::sixteenSegOutline(k, g) : gr32::sevenSegOutline(k, g, style == 2);
        auto& poly = d.segments[static_cast<std::size_t>(k)];
        for (const auto& v : verts)
            poly.push_back(mapPoint(v.x, v.y));
    }
    const float off = static_cast<float>(offset / 10.0);
    // The centre sits 0.75 T beyond the digit's side, leaving a gap of 0.25 T to a disc of radius
    // T / 2. The offset is added here because rotatePoint, unlike mapPoint, does not apply it.
    const float dpX = dpRight ? r + 0.75f * g.T + off : l - 0.75f * g.T + off;
    d.dpCentre = rotatePoint(dpX, b - g.T / 2);
}

// Slants, shifts, then rotates. The sideways move grows with height above the digit's bottom: at
// 45 degrees a point 10 above it moves 10 to the right, and one on it stays.
gr32::FixedPoint SevenSegBlockDraw::mapPoint(float x, float y)
{
    const double tanSlant = std::tan(slant * std::numbers::pi / 180);
    const float b = currentBox[3];
    const float xs = x + static_cast<float>(tanSlant * (b - y)) + static_cast<float>(offset / 10.0);
    return rotatePoint(xs, y);
}

// Turns a point about the canvas centre and converts it to 16.16. The angle is in tenths of a
// degree, and 0 bypasses the trigonometry, so coordinates stay free of its rounding.
gr32::FixedPoint SevenSegBlockDraw::rotatePoint(float x, float y)
{
    const double k = canvasSize * 0.5;
    gr32::FixedPoint p;
    double rx = x, ry = y;
    if (angle != 0 && !(x == k && y == k)) {
        const float dist = static_cast<float>(std::hypot(k - y, x - k));
        // Positive angles turn clockwise on screen. At 900, a point 10 to the right of the centre
        // gets phi = pi, so it lands 10 below the centre.
        const float phi = static_cast<float>(std::atan2(k - y, k - x) - std::numbers::pi / 2 +
                                             (angle / 10.0) * std::numbers::pi / 180);
        rx = static_cast<float>(k + std::sin(phi) * dist);
        ry = static_cast<float>(k - std::cos(phi) * dist);
    }
    // The flag stays set once raised, so one check at the end of set-up covers all the points
    // mapped.
    if (!gr32::toFixed(rx, p.x) || !gr32::toFixed(ry, p.y))
        geometryFault = true;
    return p;
}

// Changes one bit of a digit's pattern, then repaints and publishes that digit.
void SevenSegBlockDraw::setSegment(int segmentIndex, bool on, int lvl)
{
    if (!ready)
        return;
    // Division truncates toward zero, so -1 yields digit 0 and bit -1; the test for a negative bit
    // is what rejects it.
    const int digit = segmentIndex / 8, bit = segmentIndex % 8;
    if (digit < 0 || digit >= kDigits || bit < 0)
        return;
    level = lvl;
    auto& p = patterns[static_cast<std::size_t>(digit)];
    p = on ? (p | (1 << bit)) : (p & ~(1 << bit));
    redrawDigit(digit);
    copyDigit(digit);
}

// Replaces the digit's whole pattern in one repaint. A null lvl keeps the level stored earlier.
void SevenSegBlockDraw::setDigit(int digit, int pattern, const std::uint8_t* lvl)
{
    if (!ready || digit < 0 || digit >= kDigits)
        return;
    if (lvl)
        level = *lvl;
    patterns[static_cast<std::size_t>(digit)] = pattern;
    redrawDigit(digit);
    copyDigit(digit);
}

// Reports the upright cell and digit boxes, before slant and rotation. It returns false and leaves
// both arrays untouched for a digit that is not laid out.
bool SevenSegBlockDraw::digitRects(int n, std::int32_t cell[4], float box[4]) const
{
    if (!ready || n < 0 || n >= kDigits || !digits[static_cast<std::size_t>(n)].valid)
        return false;
    const DigitRecord& d = digits[static_cast<std::size_t>(n)];
    for (int i = 0; i < 4; ++i) {
        cell[i] = d.cellRect[static_cast<std::size_t>(i)];
        box[i] = d.digitBox[static_cast<std::size_t>(i)];
    }
    return true;
}
