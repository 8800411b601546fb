/*
 * Turns, warps, stretches and fills 32-bit pictures for the disc. A transform holds its source
 * rectangle with a matrix or four corners; prepare() derives the inverse, and the drawing
 * functions walk the target's pixels and look up the source pixel through that inverse. The
 * prepared flag ties the two together: reset, translate and rotate clear it, but a direct write to
 * the matrix or corners does not, so such a caller must clear it before drawing again. Bad
 * divisions and source rectangles throw Raise before a pixel is written.
 */
#include "editors/disc/discimage.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tooldisc {

// Works from the floor, so the fraction is not negative even for negative x: -1.5 has floor -2 and
// fraction 0.5, and as -2 is even it stays. The value must fit an int, since the cast has no
// check.
int roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double frac = x - f;
    int r = static_cast<int>(f);
    if (frac > 0.5 || (frac == 0.5 && (r & 1) != 0))
        ++r;
    return r;
}

// NaN is tested for separately because it compares unequal to 0 and would otherwise be reported as
// a division by zero.
float divideChecked(double a, double b)
{
    if (b == 0) {
        if (a == 0 || std::isnan(a))
            throw Raise{QStringLiteral("Invalid floating point operation")};
        throw Raise{QStringLiteral("Floating point division by zero")};
    }
    return static_cast<float>(a / b);
}

void Bitmap32::setSize(int w, int h)
{
    if (w <= 0 || h <= 0) {
        width = 0;
        height = 0;
        pixels.clear();
        pixels.shrink_to_fit();
        return;
    }
    // The old contents stay on this path, so a caller that needs a blank picture of the same size
    // must also call clear().
    if (w == width && h == height)
        return;
    Img32::setSize(w, h, 0);
}

void Bitmap32::clear(std::uint32_t value)
{
    std::fill(pixels.begin(), pixels.end(), value);
}

void copyBitmap(Bitmap32& dst, const Bitmap32& src)
{
    // An empty src leaves dst with its earlier picture instead of emptying it.
    if (src.isEmpty())
        return;
    dst.width = src.width;
    dst.height = src.height;
    dst.pixels = src.pixels;
    dst.drawMode = src.drawMode;
    dst.masterAlpha = src.masterAlpha;
    dst.stretchFilter = src.stretchFilter;
}

void identityMatrix(float m[9])
{
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

// The product is collected in p because callers pass one array as both result and operand:
// translate() has out equal to b, ProjectiveTransform::prepare() has out equal to a. Writing
// straight to out would spoil values still to be read.
void multiplyMatrix(float out[9], const float a[9], const float b[9])
{
    float p[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += static_cast<double>(a[k * 3 + j]) * b[i * 3 + k];
            p[i * 3 + j] = static_cast<float>(s);
        }
    std::copy(p, p + 9, out);
}

void invertMatrix(float m[9])
{
    const double det = static_cast<float>(
        static_cast<double>(m[0]) * (static_cast<double>(m[4]) * m[8] - static_cast<double>(m[5]) * m[7]) -
        static_cast<double>(m[1]) * (static_cast<double>(m[3]) * m[8] - static_cast<double>(m[5]) * m[6]) +
        static_cast<double>(m[2]) * (static_cast<double>(m[3]) * m[7] - static_cast<double>(m[4]) * m[6]));
    // A pure scale by s in both directions has determinant s * s, so a shrink to 0.003 (0.000009)
    // already counts as singular.
    if (std::fabs(det) < 1e-5) {
        identityMatrix(m);
        return;
    }
    const float q = static_cast<float>(1.0 / det);
    const float inv[9] = {
        (m[4] * m[8] - m[5] * m[7]) * q,  -(m[1] * m[8] - m[2] * m[7]) * q, (m[1] * m[5] - m[2] * m[4]) * q,
        -(m[3] * m[8] - m[5] * m[6]) * q, (m[0] * m[8] - m[2] * m[6]) * q,  -(m[0] * m[5] - m[2] * m[3]) * q,
        (m[3] * m[7] - m[4] * m[6]) * q,  -(m[0] * m[7] - m[1] * m[6]) * q, (m[0] * m[4] - m[1] * m[3]) * q,
    };
    std::copy(inv, inv + 9, m);
}

void AffineTransform::reset()
{
    identityMatrix(matrix);
    prepared = false;
}

// The shift acts after what the matrix already does, so the order of calls matters: to turn about
// a point p, translate by -p, rotate, then translate by p.
void AffineTransform::translate(float dx, float dy)
{
    float t[9];
    identityMatrix(t);
    t[6] = dx;
    t[7] = dy;
    multiplyMatrix(matrix, t, matrix);
    prepared = false;
}

// Turns about the origin. At 90 degrees cos is 0 and sin is 1, so (1, 0) goes to (0, -1), from the
// right of the origin to above it.
void AffineTransform::rotate(float degrees)
{
    const float r = static_cast<float>(degrees * std::numbers::pi / 180.0);
    const float cr = std::cos(r);
    const float sr = std::sin(r);
    const float rot[9] = {cr, -sr, 0, sr, cr, 0, 0, 0, 1};
    multiplyMatrix(matrix, rot, matrix);
    prepared = false;
}

// Inverts a copy, because bounds() still needs the forward matrix. One pixel is 4096, so an
// inverse scale of 0.5 becomes 2048. Elements 2, 5 and 8 are left out: translations and rotations
// keep them at 0, 0 and 1.
void AffineTransform::prepare()
{
    float inv[9];
    std::copy(matrix, matrix + 9, inv);
    invertMatrix(inv);
    a = roundHalfEven(static_cast<double>(inv[0]) * 4096);
    b = roundHalfEven(static_cast<double>(inv[1]) * 4096);
    c = roundHalfEven(static_cast<double>(inv[3]) * 4096);
    d = roundHalfEven(static_cast<double>(inv[4]) * 4096);
    e = roundHalfEven(static_cast<double>(inv[6]) * 4096);
    f = roundHalfEven(static_cast<double>(inv[7]) * 4096);
    prepared = true;
}

namespace {

// Adds half a pixel on each side before rounding. Corners from 0 to 20 give -0.5 and 20.5, hence 0
// and 20; corners from 1 to 21 give 0.5 and 21.5, hence 0 and 22.
IntRect discImageBoundsOf(const float xs[4], const float ys[4])
{
    const auto [minX, maxX] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
    const auto [minY, maxY] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
    return {roundHalfEven(minX - 0.5), roundHalfEven(minY - 0.5), roundHalfEven(maxX + 0.5),
            roundHalfEven(maxY + 0.5)};
}

struct DiscImageClip {
    IntRect src, dst;
    bool empty = true;
};

DiscImageClip discImageClip(const Bitmap32& dst, const Bitmap32& src, const FloatRect& source, IntRect bounds)
{
    DiscImageClip c;
    if (dst.isEmpty() || src.isEmpty())
        return c;
    // Right and bottom become inclusive indices: a source 20 wide with right edge 20 is cut to 19.
    // The drawing loops index pixels without a size test of their own and rely on this.
    c.src = {std::max(roundHalfEven(source.left), 0), std::max(roundHalfEven(source.top), 0),
             std::min(roundHalfEven(source.right), src.width - 1),
             std::min(roundHalfEven(source.bottom), src.height - 1)};
    c.dst = {std::max(bounds.left, 0), std::max(bounds.top, 0), std::min(bounds.right, dst.width - 1),
             std::min(bounds.bottom, dst.height - 1)};
    c.empty = c.src.right <= c.src.left || c.src.bottom <= c.src.top || c.dst.right <= c.dst.left ||
              c.dst.bottom <= c.dst.top;
    return c;
}

inline void discImageCombine(const Bitmap32& src, std::uint32_t c, std::uint32_t& out)
{
    if (src.drawMode == 0 || src.drawMode == 2) {
        out = c;
        return;
    }
    const int alpha = static_cast<int>(c >> 24);
    if (alpha == 0)
        return;
    // With master alpha 255 the weight is the pixel's alpha: 128 * 256 >> 8 = 128. With master
    // alpha 0 even an opaque pixel weighs 255 >> 8 = 0.
    const int w = (alpha * (src.masterAlpha + 1)) >> 8;
    if (w == 0)
        return;
    // A fully weighted pixel is the source itself: blendArgb at 255/256 would darken opaque
    // pictures a little on every turn.
    out = w >= 255 ? c : blendArgb(c, out, w);
}

} // namespace

// Maps the four corners of source forward; a turned rectangle has its extremes at corners, so
// their box holds the whole result.
IntRect AffineTransform::bounds() const
{
    const float cx[4] = {source.left, source.right, source.right, source.left};
    const float cy[4] = {source.top, source.top, source.bottom, source.bottom};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = static_cast<float>(static_cast<double>(matrix[0]) * cx[i] +
                                   static_cast<double>(matrix[3]) * cy[i] + matrix[6]);
        ys[i] = static_cast<float>(static_cast<double>(matrix[1]) * cx[i] +
                                   static_cast<double>(matrix[4]) * cy[i] + matrix[7]);
    }
    return discImageBoundsOf(xs, ys);
}

IntRect ProjectiveTransform::bounds() const
{
    return discImageBoundsOf(x, y);
}

// Maps source to the unit square, then that square onto the four corners. The width and height of
// source must not be 0, as both are divided by.
void ProjectiveTransform::prepare()
{
    const float px = x[0] - x[1] + x[2] - x[3];
    const float py = y[0] - y[1] + y[2] - y[3];
    if (px == 0 && py == 0) {
        const float f[9] = {x[1] - x[0], y[1] - y[0], 0, x[2] - x[1], y[2] - y[1], 0, x[0], y[0], 1};
        std::copy(f, f + 9, forward);
    } else {
        const float dx1 = x[1] - x[2], dx2 = x[3] - x[2], dy1 = y[1] - y[2], dy2 = y[3] - y[2];
        const float k = dx1 * dy2 - dx2 * dy1;
        // k is 0 when corners 1, 2 and 3 lie on one line. The zero matrix has determinant 0, so
        // invertMatrix turns the inverse into the identity.
        if (k == 0) {
            std::fill(forward, forward + 9, 0.0f);
        } else {
            const float g = (px * dy2 - py * dx2) / k;
            const float h = (dx1 * py - dy1 * px) / k;
            const float f[9] = {x[1] - x[0] + g * x[1],
                                y[1] - y[0] + g * y[1],
                                g,
                                x[3] - x[0] + h * x[3],
                                y[3] - y[0] + h * y[3],
                                h,
                                x[0],
                                y[0],
                                1};
            std::copy(f, f + 9, forward);
        }
    }
    float s[9];
    identityMatrix(s);
    // Right-hand factors act first: a point is shifted by -left and -top, then scaled, then sent
    // to the corners.
    s[0] = 1.0f / (source.right - source.left);
    s[4] = 1.0f / (source.bottom - source.top);
    multiplyMatrix(forward, forward, s);
    float t[9];
    identityMatrix(t);
    t[6] = -source.left;
    t[7] = -source.top;
    multiplyMatrix(forward, forward, t);
    std::copy(forward, forward + 9, inverse);
    invertMatrix(inverse);
    prepared = true;
}

void drawAffine(Bitmap32& dst, const Bitmap32& src, AffineTransform& t, const IntRect* within)
{
    if (!t.prepared)
        t.prepare();
    DiscImageClip c = discImageClip(dst, src, t.source, t.bounds());
    // The clip is inclusive and within exclusive, hence the - 1. c.empty dates from before this
    // cut, so a single row or column left here is still drawn.
    if (within) {
        c.dst.left = std::max(c.dst.left, within->left);
        c.dst.top = std::max(c.dst.top, within->top);
        c.dst.right = std::min(c.dst.right, within->right - 1);
        c.dst.bottom = std::min(c.dst.bottom, within->bottom - 1);
        if (c.dst.right < c.dst.left || c.dst.bottom < c.dst.top)
            return;
    }
    if (c.empty)
        return;
    const bool copy = src.drawMode == 0 || src.drawMode == 2;
    // The sums (A x + C y + E + 2047) >> 12 and (B x + D y + F + 2047) >> 12 are linear along a
    // row, so the run of x whose source pixel lies in the source clip is found once per row.
    const std::int64_t uLo = std::int64_t{c.src.left} << 12, uHi = (std::int64_t{c.src.right} << 12) + 4095;
    // The 4095 admits the sums that still shift down to the last source pixel: for index 19 the
    // limit is 77824 + 4095 = 81919, while 81920 is pixel 20.
    const std::int64_t vLo = std::int64_t{c.src.top} << 12, vHi = (std::int64_t{c.src.bottom} << 12) + 4095;
    auto narrow = [](std::int64_t sum0, std::int64_t step, std::int64_t lo, std::int64_t hi, std::int64_t& k0,
                     std::int64_t& k1) {
        auto floorDiv = [](std::int64_t a, std::int64_t b) {
            const std::int64_t q = a / b;
            return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
        };
        if (step == 0) {
            if (sum0 < lo || sum0 > hi)
                k1 = k0 - 1;
            return;
        }
        std::int64_t first, last;
        if (step > 0) {
            // With lo 0, sum0 -6000 and step 4096, 6000 / 4096 = 1.46 is rounded up to 2: step 1
            // is still at -1904, step 2 at 2192. A falling sum meets hi first, so the other branch
            // swaps the limits.
            first = -floorDiv(-(lo - sum0), step); // ceil
            last = floorDiv(hi - sum0, step);
        } else {
            first = -floorDiv(-(hi - sum0), step);
            last = floorDiv(lo - sum0, step);
        }
        k0 = std::max(k0, first);
        k1 = std::min(k1, last);
    };
    for (int y = c.dst.top; y <= c.dst.bottom; ++y) {
        // Adding 2047 rounds to the nearest pixel and sends an exact half down: 1.5 is 6144, plus
        // 2047 is 8191, and 8191 >> 12 is 1.
        const std::int32_t uSum0 = t.a * c.dst.left + t.c * y + t.e + 2047;
        const std::int32_t vSum0 = t.b * c.dst.left + t.d * y + t.f + 2047;
        std::int64_t k0 = 0, k1 = c.dst.right - c.dst.left;
        narrow(uSum0, t.a, uLo, uHi, k0, k1);
        narrow(vSum0, t.b, vLo, vHi, k0, k1);
        if (k1 < k0)
            continue;
        std::uint32_t* row = dst.pixels.data() + static_cast<std::size_t>(y) * dst.width + c.dst.left;
        std::int32_t uSum = uSum0 + t.a * static_cast<std::int32_t>(k0);
        std::int32_t vSum = vSum0 + t.b * static_cast<std::int32_t>(k0);
        for (std::int64_t k = k0; k <= k1; ++k, uSum += t.a, vSum += t.b) {
            const std::uint32_t px =
                src.pixels[static_cast<std::size_t>(vSum >> 12) * src.width + (uSum >> 12)];
            if (copy)
                row[k] = px;
            else
                discImageCombine(src, px, row[k]);
        }
    }
}

void drawProjective(Bitmap32& dst, const Bitmap32& src, ProjectiveTransform& t)
{
    if (!t.prepared)
        t.prepare();
    const DiscImageClip c = discImageClip(dst, src, t.source, t.bounds());
    if (c.empty)
        return;
    const float* i = t.inverse;
    for (int y = c.dst.top; y <= c.dst.bottom; ++y)
        for (int x = c.dst.left; x <= c.dst.right; ++x) {
            const double fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The denominator changes from pixel to pixel, so the source position is not linear
            // along a row and each pixel is tested against the source clip separately.
            const float z = static_cast<float>(i[2] * fx + i[5] * fy + i[8]);
            if (z == 0)
                continue;
            const double u = i[0] * fx + i[3] * fy + i[6];
            const double v = i[1] * fx + i[4] * fy + i[7];
            int su, sv;
            if (z == 1) {
                su = roundHalfEven(u);
                sv = roundHalfEven(v);
            } else {
                const float q = static_cast<float>(1.0 / z);
                su = roundHalfEven(u * q);
                sv = roundHalfEven(v * q);
            }
            if (su >= c.src.left && su <= c.src.right && sv >= c.src.top && sv <= c.src.bottom)
                discImageCombine(src, src.pixel(su, sv), dst.pixel(x, y));
        }
}

namespace {

// Cross and dot products of pixel offsets; exact in doubles, so a pixel on a radial that two
// wedges share falls into exactly one of them.
inline double discPieCross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

} // namespace

void fillPie(Bitmap32& b, std::uint32_t colorRef, int left, int top, int right, int bottom, int x1, int y1,
             int x2, int y2, IntRect* touched)
{
    // Cleared ahead of the early returns, so the caller gets an empty box when nothing is drawn.
    if (touched)
        *touched = {};
    if (b.isEmpty())
        return;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right == left || bottom == top)
        return;
    // Red and blue trade places and the top byte stays 0, so the pie's pixels have alpha 0.
    const std::uint32_t value = (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // Directions with y upwards, so counter-clockwise on the screen is the positive turn; a radial
    // through the centre points to the right.
    double sx = x1 - cx, sy = cy - y1, ex = x2 - cx, ey = cy - y2;
    if (sx == 0 && sy == 0)
        sx = 1;
    if (ex == 0 && ey == 0)
        ex = 1;
    // turn carries the sign of the sine of the angle between the radials, along that of its
    // cosine. A turn of 0 is the whole ellipse when along is positive and a half turn when it is
    // negative.
    const double turn = discPieCross(sx, sy, ex, ey);
    const double along = sx * ex + sy * ey;
    const bool whole = turn == 0 && along > 0;
    // The pie covers the turn from the start radial, included, to the end radial, left out.
    auto inside = [&](double px, double py) {
        if (whole)
            return true;
        if (turn > 0)
            return discPieCross(sx, sy, px, py) >= 0 && discPieCross(px, py, ex, ey) > 0;
        if (turn == 0) // a half turn
            return discPieCross(sx, sy, px, py) > 0 ||
                   (discPieCross(sx, sy, px, py) == 0 && sx * px + sy * py > 0);
        // More than a half turn: everything but the wedge from the end radial to the start one.
        return !(discPieCross(ex, ey, px, py) >= 0 && discPieCross(px, py, sx, sy) > 0);
    };
    int x0 = std::max(left, 0), xe = std::min(right, b.width);
    int y0 = std::max(top, 0), ye = std::min(bottom, b.height);
    if (!whole) {
        // Only the box around the centre, the arc's ends and the ellipse's extremes the arc
        // passes can hold covered pixels; a pixel of margin keeps rounding on the safe side.
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        auto take = [&](double px, double py) {
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        };
        for (const auto& [vx, vy] : {std::pair{sx, sy}, std::pair{ex, ey}}) {
            // The given point may lie at any distance from the centre; k moves it along its radial
            // onto the ellipse.
            const double k = 1.0 / std::sqrt(vx * vx / (rx * rx) + vy * vy / (ry * ry));
            take(vx * k, vy * k);
        }
        const double extremes[4][2] = {{rx, 0}, {0, ry}, {-rx, 0}, {0, -ry}};
        for (const auto& e : extremes)
            if (inside(e[0], e[1]))
                take(e[0], e[1]);
        // A pie from the right to the top in a box of 0 to 200 has offsets 0 to 100 both ways,
        // giving x 99 to 200 and y 0 to 101. maxY sets the top because offsets grow upwards.
        x0 = std::max(x0, static_cast<int>(std::floor(cx + minX)) - 1);
        xe = std::min(xe, static_cast<int>(std::ceil(cx + maxX)) + 1);
        y0 = std::max(y0, static_cast<int>(std::floor(cy - maxY)) - 1);
        ye = std::min(ye, static_cast<int>(std::ceil(cy - minY)) + 1);
    }
    if (touched && x0 < xe && y0 < ye)
        *touched = {x0, y0, xe, ye};
    // Offsets and radii are multiples of a half, so these products are exact.
    const double rx2 = rx * rx, ry2 = ry * ry, limit = rx2 * ry2;
    for (int y = y0; y < ye; ++y) {
        const double py = cy - (y + 0.5);
        // The ellipse equation is multiplied through by rx2 * ry2, which avoids divisions; a pixel
        // centre exactly on the outline counts as inside.
        const double rowPart = py * py * rx2;
        if (rowPart > limit)
            continue;
        std::uint32_t* row = b.pixels.data() + static_cast<std::size_t>(y) * b.width;
        for (int x = x0; x < xe; ++x) {
            const double px = x + 0.5 - cx;
            if (px * px * ry2 + rowPart > limit)
                continue;
            if (inside(px, py))
                row[x] = value;
        }
    }
}

void drawRect(const Bitmap32& src, Bitmap32& dst, gr32::Rect dstRect, gr32::Rect srcRect)
{
    if (src.isEmpty() || dst.isEmpty() || srcRect.isEmpty())
        return;
    // An empty srcRect outside src has already returned quietly. The test comes before the
    // transfer, so dst is unchanged when it raises.
    if (srcRect.left < 0 || srcRect.right > src.width || srcRect.top < 0 || srcRect.bottom > src.height)
        throw Raise{QStringLiteral("Source rectangle is invalid")};
    gr32::Rect clip{0, 0, dst.width, dst.height};
    dst.transfer(dstRect, clip, src, srcRect, src.stretchFilter, src.drawMode, 0, src.masterAlpha);
}

} // namespace tooldisc
