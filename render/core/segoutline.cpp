/*
 * Prepares polygon outlines for rounded drawing, measures points against them, and blurs float
 * planes. An outline is filled with vertices, cleaned by dropDuplicates, shrunk by inset, and then
 * queried through signedDistance. The cleaning belongs before inset, because a repeated vertex
 * makes a zero-length edge that has no direction to move in. signedDistance measures to the stored
 * edges and leaves subtracting insetDistance to the caller. blurPlane is independent of the
 * outlines.
 */
#include "render/core/segoutline.h"

#include <algorithm>
#include <cmath>

namespace gr32 {

void SegOutline::dropDuplicates()
{
    const std::size_t n = xs.size();
    if (n == 0 || ys.size() != n)
        return;
    std::vector<float> nx, ny;
    nx.reserve(n);
    ny.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The first vertex is compared with the last, so a closed list A B C A becomes B C A. A
        // lone vertex is its own predecessor and is dropped too.
        const std::size_t prev = i == 0 ? n - 1 : i - 1;
        if (std::fabs(xs[i] - xs[prev]) < 0.0001f && std::fabs(ys[i] - ys[prev]) < 0.0001f)
            continue;
        nx.push_back(xs[i]);
        ny.push_back(ys[i]);
    }
    xs = std::move(nx);
    ys = std::move(ny);
}

void SegOutline::inset(float distance)
{
    const std::size_t n = xs.size();
    if (n < 3 || ys.size() != n || !(distance > 0.0f))
        return;
    // Twice the signed area; its sign gives the winding, and e uses it to turn the edge normals
    // inward for either direction.
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = i == 0 ? n - 1 : i - 1;
        s += static_cast<double>(xs[p]) * ys[i] - static_cast<double>(xs[i]) * ys[p];
    }
    const float e = s > 0.0 ? 1.0f : -1.0f;
    struct Edge {
        float ax, ay, bx, by;
    };
    std::vector<Edge> edges(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const float dx = xs[j] - xs[i], dy = ys[j] - ys[i];
        const float len = std::sqrt(dx * dx + dy * dy);
        float ox = 0.0f, oy = 0.0f;
        if (len > 0.000001f) {
            ox = -dy / len * e * distance;
            oy = dx / len * e * distance;
        }
        edges[i] = {xs[i] + ox, ys[i] + oy, xs[j] + ox, ys[j] + oy};
    }
    // Each new corner is where the shifted edges before and after it cross. A square from (0, 0)
    // to (10, 10) inset by 1 gets its first corner at (1, 1).
    std::vector<float> nx(n), ny(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Edge& P = edges[i == 0 ? n - 1 : i - 1];
        const Edge& C = edges[i];
        const float det = (P.bx - P.ax) * (C.by - C.ay) - (P.by - P.ay) * (C.bx - C.ax);
        // Parallel or zero-length edges have no single crossing and would divide by about 0, so
        // the shifted start of the following edge is used.
        if (std::fabs(det) < 0.000001f) {
            nx[i] = C.ax;
            ny[i] = C.ay;
            continue;
        }
        const float t = ((C.ax - P.ax) * (C.by - C.ay) - (C.ay - P.ay) * (C.bx - C.ax)) / det;
        nx[i] = P.ax + t * (P.bx - P.ax);
        ny[i] = P.ay + t * (P.by - P.ay);
    }
    xs = std::move(nx);
    ys = std::move(ny);
    insetDistance = distance;
}

float SegOutline::signedDistance(float px, float py) const
{
    const std::size_t n = std::min(xs.size(), ys.size());
    float best = 1e30f;
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i == 0 ? n - 1 : i - 1;
        const float xi = xs[i], yi = ys[i], xj = xs[j], yj = ys[j];
        const float dx = xj - xi, dy = yj - yi;
        const float dd = dx * dx + dy * dy;
        float t = 0.0f;
        // Clamping t keeps the nearest point on the segment instead of its endless line; a
        // zero-length edge is measured as a point.
        if (dd > 0.0f)
            t = std::clamp(((px - xi) * dx + (py - yi) * dy) / dd, 0.0f, 1.0f);
        const float qx = px - (xi + t * dx), qy = py - (yi + t * dy);
        best = std::min(best, qx * qx + qy * qy);
        // The strict comparison on both ends counts a vertex level with py once and skips
        // horizontal edges, so yj - yi is not 0 in the division.
        if ((py < yi) != (py < yj) && px < (py - yi) * (xj - xi) / (yj - yi) + xi)
            inside = !inside;
    }
    const float d = std::sqrt(best);
    return inside ? -d : d;
}

void blurPlane(std::vector<float>& plane, int width, int height, float sigma)
{
    if (!(sigma > 0.0f) || width <= 0 || height <= 0)
        return;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (plane.size() < size)
        return;
    const float rf = std::ceil(3.0f * sigma);
    // Written as a negation so that an infinite radius is refused as well, before the conversion
    // to int.
    if (!(rf <= static_cast<float>(kMaxBlurRadius)))
        return;
    // A tiny sigma can have a square that underflows to 0, and the centre tap would then be 0 / 0.
    if (!(2.0f * sigma * sigma > 0.0f))
        return;
    const int r = std::max(static_cast<int>(rf), 1);
    std::vector<float> kernel(static_cast<std::size_t>(2 * r + 1));
    float sum = 0.0f;
    for (int j = -r; j <= r; ++j) {
        const float v = std::exp(-static_cast<float>(j * j) / (2.0f * sigma * sigma));
        kernel[static_cast<std::size_t>(j + r)] = v;
        sum += v;
    }
    for (float& v : kernel)
        v /= sum;

    // Each pass adds the taps in ascending order per sample, one tap over a whole row at a time.
    std::vector<float> tmp(size, 0.0f);
    for (int y = 0; y < height; ++y) {
        const float* src = plane.data() + static_cast<std::size_t>(y) * width;
        float* dst = tmp.data() + static_cast<std::size_t>(y) * width;
        for (int j = -r; j <= r; ++j) {
            const float k = kernel[static_cast<std::size_t>(j + r)];
            // Limits x so that x + j stays within the row: with width 5 and j = -2, x runs from 2
            // to 4.
            const int x0 = std::max(0, -j), x1 = std::min(width, width - j);
            for (int x = x0; x < x1; ++x)
                dst[x] += src[x + j] * k;
        }
    }
    // The vertical pass accumulates into the plane, so the old samples must be cleared once tmp
    // holds the horizontal result. Elements beyond size are left untouched.
    std::fill_n(plane.begin(), size, 0.0f);
    for (int y = 0; y < height; ++y) {
        float* dst = plane.data() + static_cast<std::size_t>(y) * width;
        const int j0 = std::max(-r, -y), j1 = std::min(r, height - 1 - y);
        for (int j = j0; j <= j1; ++j) {
            const float k = kernel[static_cast<std::size_t>(j + r)];
            const float* src = tmp.data() + static_cast<std::size_t>(y + j) * width;
            for (int x = 0; x < width; ++x)
                dst[x] += src[x] * k;
        }
    }
}

} // namespace gr32
