#pragma once
// Segment outlines of the segment displays: the record the realistic renderers round and measure,
// the Gaussian blur of their glow planes, and the seven- and sixteen-segment vertex tables that the
// realistic digit, the plain digit and the segment block share. No state outside the values here.
#include <cstdint>
#include <vector>

namespace gr32 {

// One segment or dot of a realistic display, in layout units. A new outline is all zero.
struct SegOutline {
    std::vector<float> xs, ys;
    float insetDistance = 0.0f; // how far inset() moved the edges inward (0 until it runs)
    bool isDisc = false;
    float cx = 0.0f, cy = 0.0f, radius = 0.0f; // only when isDisc

    void addVertex(float x, float y)
    {
        xs.push_back(x);
        ys.push_back(y);
    }
    // Drops every vertex that repeats its cyclic predecessor (compared with the unfiltered list).
    void dropDuplicates();
    // Moves every edge inward by distance; measuring to the result and subtracting distance gives
    // the original outline with its corners rounded to that radius. Fewer than 3 vertices or a
    // distance not above 0 leave it alone.
    void inset(float distance);
    // Distance to the nearest edge, negative inside (even-odd crossing rule); 1e15 without vertices.
    float signedDistance(float px, float py) const;
};

// Separable Gaussian blur of a width x height plane in place, radius ceil(3 sigma). Samples beyond
// the edges are absent and the kernel is not renormalised there, so borders come out weaker.
// Nothing happens for sigma not above 0, an empty size, a plane smaller than the size, or a
// radius above kMaxBlurRadius.
void blurPlane(std::vector<float>& plane, int width, int height, float sigma);
inline constexpr int kMaxBlurRadius = 1 << 16;

// Inputs of the vertex tables: the digit box l t r b, thickness T, h (half the segment spacing),
// chop G and g = G/2, middle m, end point e (T/2 or 0) and, for sixteen segments, the centre
// column c. F is float or double, as each renderer computes them.
template <typename F> struct SegGeometry {
    F l, t, r, b, T, h, G, g, m, e, c;
};
template <typename F> struct SegVertex {
    F x, y;
};

// Seven-segment outline of segment k (0 a top, 1 b upper right, 2 c lower right, 3 d bottom,
// 4 e lower left, 5 f upper left, 6 g middle), bevelled or square (style 2). Empty for other k.
template <typename F> std::vector<SegVertex<F>> sevenSegOutline(int k, const SegGeometry<F>& p, bool square)
{
    const F l = p.l, t = p.t, r = p.r, b = p.b, T = p.T, h = p.h, G = p.G, g = p.g, m = p.m, e = p.e;
    const F T2 = T / 2;
    if (square) {
        switch (k) {
        case 0: return {{l + h + T, t}, {l + h + T, t + T}, {r - h - T, t + T}, {r - h - T, t}};
        case 1: return {{r, m - h}, {r - T, m - h}, {r - T, t + g}, {r, t + g}};
        case 2: return {{r, b - g}, {r - T, b - g}, {r - T, m + h}, {r, m + h}};
        case 3: return {{l + h + T, b}, {l + h + T, b - T}, {r - h - T, b - T}, {r - h - T, b}};
        case 4: return {{l, m + h}, {l + T, m + h}, {l + T, b - g}, {l, b - g}};
        case 5: return {{l, t + g}, {l + T, t + g}, {l + T, m - h}, {l, m - h}};
        case 6: return {{l + h + T, m - T2}, {r - h - T, m - T2}, {r - h - T, m + T2}, {l + h + T, m + T2}};
        default: return {};
        }
    }
    switch (k) {
    case 0:
        return {{l + h + G, t},     {l + h + g, t + g}, {l + h + T, t + T},
                {r - h - T, t + T}, {r - h - g, t + g}, {r - h - G, t}};
    case 1:
        return {{r, m - h - e},     {r - T2, m - h},    {r - T, m - h - T2},
                {r - T, t + h + T}, {r - g, t + h + g}, {r, t + h + G}};
    case 2:
        return {{r, b - h - G},      {r - g, b - h - g}, {r - T, b - h - T},
                {r - T, m + h + T2}, {r - T2, m + h},    {r, m + h + e}};
    case 3:
        return {{l + h + G, b},     {l + h + g, b - g}, {l + h + T, b - T},
                {r - h - T, b - T}, {r - h - g, b - g}, {r - h - G, b}};
    case 4:
        return {{l, m + h + e},     {l + T2, m + h},    {l + T, m + h + T2},
                {l + T, b - h - T}, {l + g, b - h - g}, {l, b - h - G}};
    case 5:
        return {{l, t + h + G},      {l + g, t + h + g}, {l + T, t + h + T},
                {l + T, m - h - T2}, {l + T2, m - h},    {l, m - h - e}};
    case 6:
        return {{l + h + T2, m}, {l + h + T, m - T2}, {r - h - T, m - T2},
                {r - h - T2, m}, {r - h - T, m + T2}, {l + h + T, m + T2}};
    default: return {};
    }
}

// Sixteen-segment outline of segment k (0..15): halves of the top, bottom and middle bars, the
// four sides as the bevelled seven-segment b, c, e, f, the two centre bars and four diagonals.
template <typename F> std::vector<SegVertex<F>> sixteenSegOutline(int k, const SegGeometry<F>& p)
{
    const F l = p.l, t = p.t, r = p.r, b = p.b, T = p.T, h = p.h, G = p.G, g = p.g, m = p.m, e = p.e, c = p.c;
    const F T2 = T / 2, T15 = F(1.5) * T, T25 = F(2.5) * T, T20 = F(2) * T;
    switch (k) {
    case 0:
        return {{l + h + G, t},      {l + h + g, t + g}, {l + T + h, t + T},
                {c - T2 - h, t + T}, {c - h, t + T2},    {c - e - h, t}};
    case 1:
        return {{c + e + h, t},     {c + h, t + T2},    {c + T2 + h, t + T},
                {r - T - h, t + T}, {r - h - g, t + g}, {r - h - G, t}};
    case 2: return sevenSegOutline(1, p, false);
    case 3: return sevenSegOutline(2, p, false);
    case 4:
        return {{c + T2 + h, b - T}, {c + h, b - T2},    {c + e + h, b},
                {r - h - G, b},      {r - h - g, b - g}, {r - T - h, b - T}};
    case 5:
        return {{l + T + h, b - T}, {c - T2 - h, b - T}, {c - h, b - T2},
                {c - e - h, b},     {l + h + G, b},      {l + h + g, b - g}};
    case 6: return sevenSegOutline(4, p, false);
    case 7: return sevenSegOutline(5, p, false);
    case 8:
        return {{l + T2 + h, m}, {l + T + h, m - T2},  {c - T2 - h, m - T2},
                {c - h, m},      {c - T2 - h, m + T2}, {l + T + h, m + T2}};
    case 9:
        return {{c + h, m},      {c + T2 + h, m - T2}, {r - T - h, m - T2},
                {r - T2 - h, m}, {r - T - h, m + T2},  {c + T2 + h, m + T2}};
    case 10:
        return {{l + T + h, t + T + h},   {l + T15 + h, t + T + h}, {c - T2 - h, m - T20 - h},
                {c - T2 - h, m - T2 - h}, {c - T - h, m - T2 - h},  {l + T + h, t + T25 + h}};
    case 11:
        return {{c, t + T2 + h}, {c + T2, t + T + h},  {c + T2, m - T2 - h},
                {c, m - h},      {c - T2, m - T2 - h}, {c - T2, t + T + h}};
    case 12:
        return {{r - T15 - h, t + T + h}, {r - T - h, t + T + h},   {r - T - h, t + T25 + h},
                {c + T + h, m - T2 - h},  {c + T2 + h, m - T2 - h}, {c + T2 + h, m - T20 - h}};
    case 13:
        return {{c + T2 + h, m + T2 + h}, {c + T + h, m + T2 + h},  {r - T - h, b - T25 - h},
                {r - T - h, b - T - h},   {r - T15 - h, b - T - h}, {c + T2 + h, m + T20 + h}};
    case 14:
        return {{c, m + h},      {c + T2, m + T2 + h}, {c + T2, b - T - h},
                {c, b - T2 - h}, {c - T2, b - T - h},  {c - T2, m + T2 + h}};
    case 15:
        return {{l + T + h, b - T - h},   {l + T + h, b - T25 - h},  {c - T - h, m + T2 + h},
                {c - T2 - h, m + T2 + h}, {c - T2 - h, m + T20 + h}, {l + T15 + h, b - T - h}};
    default: return {};
    }
}

} // namespace gr32
