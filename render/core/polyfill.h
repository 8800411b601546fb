#pragma once
// Scan-line polygon filler with exact sub-sample coverage, shared by the segment and alphanumeric
// display renderers, and the anti-aliased disc of their decimal points. Pure functions over an
// Img32 the caller owns; nothing is kept between calls.
//
// Points are 16.16 fixed point in pixels of the target (65536 is one pixel, (0, 0) the top-left
// corner of the top-left pixel). A polygon is implicitly closed; all polygons of one list are filled
// together as one shape, so overlaps and holes follow the fill rule. The quality index q (0..4)
// selects a grid of S = 32, 16, 8, 4 or 2 sub-samples per pixel and axis.
#include "render/core/img32.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gr32 {

struct FixedPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const FixedPoint&) const = default;
};
using FixedPolygon = std::vector<FixedPoint>;
using FixedPolygonList = std::vector<FixedPolygon>;

// Edge crossings per sub-sample row from firstRow on. A crossing holds the x position in sub-sample
// units in bits 0-30 and, in bit 31, whether the edge that made it runs upwards.
struct SpanList {
    std::int32_t firstRow = 0;
    std::vector<std::vector<std::uint32_t>> rows;
};

inline constexpr std::uint32_t kCrossingUp = 0x80000000u;

// A vertex of scanPolygonEdges: x in whatever sub-pixel unit the caller uses, y in rows.
struct EdgePoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const EdgePoint&) const = default;
};
// The x range crossings are clamped to and the rows kept; rows[0] of the table is row yMin.
struct EdgeClip {
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Appends to the row list of every row from yMin to yMax (and within the table) that an edge of
// the closed polygon crosses the edge's x there, clamped to [xMin, xMax], with kCrossingUp for
// an edge running upwards. Each edge covers its start row and not its end row, x stepping by
// an integer accumulator. Where the vertical direction turns, the vertex gets one more crossing
// of the opposite sense, so that a local top or bottom opens and closes nothing. Horizontal
// edges, and polygons of fewer than three points, add nothing.
void scanPolygonEdges(std::span<const EdgePoint> points, const EdgeClip& clip,
                      std::vector<std::vector<std::uint32_t>>& rows);

// Coverage gain per quality index: full coverage S * (S - 1) times the gain, shifted right by 8,
// gives the alpha (251 at q 0, 255 otherwise).
inline constexpr int kCoverageGain[5] = {65, 273, 1167, 5460, 32662};
inline constexpr int kQualityShift[5] = {5, 4, 3, 2, 1};

// Called once per pixel row with (pixel row, first pixel x, cell count, coverage per cell). Coverage
// counts covered sub-samples, 0 .. S * (S - 1).
using SpanSink = std::function<void(int row, int x, int count, const std::int32_t* coverage)>;

// Converts the polygons to sub-sample units and walks their edges into out. False (and out left
// without rows) when there is nothing to fill: q out of range, a size that is not positive, no
// polygon of three points, or a shape thinner than one sub-sample row. Passing the same table
// again reuses its rows' storage.
bool buildSpanList(int width, int height, const FixedPolygonList& polygons, int q, SpanList& out);

// Turns a span table into per-pixel coverage rows, non-zero winding or even-odd.
void rasterizeSpans(const SpanList& spans, int q, bool nonZero, const SpanSink& sink);

// Fills the polygons with argb. mode 0 is the weighted blend of the segment digits (all four
// channels move toward the colour at the coverage alpha); mode 1 is straight-alpha "over". Nothing
// happens for an empty target or q above 4.
void fillPolygonsAA(Img32& target, const FixedPolygonList& polygons, std::uint32_t argb, int q, bool nonZero,
                    int mode = 0);

// A filled disc centred at (cx, cy) in 16.16 with an edge ramp softness pixels wide. Pixels are
// measured at their top-left corner; inside the ramp every byte, alpha included, is mixed.
void drawDiscAA(Img32& target, std::uint32_t argb, std::int32_t cx, std::int32_t cy, float radius,
                float softness);

// The nearest 16.16 value of v; false when v is not finite or does not fit an int32, so that a
// caller can refuse geometry that would overflow the conversion.
bool toFixed(double v, std::int32_t& out);

} // namespace gr32
