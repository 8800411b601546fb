/*
 * Draws a rectangle of a source image onto a four-cornered area by working backwards, looking up
 * for each target pixel where in the source it comes from. QuadMap::solve builds the
 * source-to-target matrix and its inverse, warpWindow calls it when the map is not yet valid and
 * bounds the work, and warpQuadInto runs the pixel loop over that window. Matrices act on row
 * vectors, so a product applies its left factor first and offsets sit in row 2. Results replace
 * target pixels, alpha included.
 */
#include "render/core/quadmap.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cmath>
#include <limits>

Matrix3 Matrix3::identity()
{
    Matrix3 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
    return r;
}

// Computes in x m, each row of in being a point (x, y, w). When in is itself a matrix, the result
// applies in first and this one second, which is how solve chains its steps.
void Matrix3::mapPoints(const float in[3][3], float out[3][3]) const
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += static_cast<double>(in[i][k]) * m[k][j];
            r[i][j] = static_cast<float>(s);
        }
    // in and out may be the same matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
}

// A determinant within 0.00001 of zero counts as singular and yields the identity, with no signal
// to the caller.
void Matrix3::invert()
{
    // All nine inputs are copied first, because the results below overwrite m in place.
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    const double c00 = m22 * m11 - m12 * m21;
    const double c01 = m22 * m10 - m12 * m20;
    const double c02 = m10 * m21 - m20 * m11;
    const float det = static_cast<float>(c00 * m00 - c01 * m01 + c02 * m02);
    // A NaN determinant fails the test below as well, so it too gives the identity.
    if (!(std::fabs(det) >= 0.00001f)) {
        *this = identity();
        return;
    }
    const double u = static_cast<float>(1.0 / det);
    m[0][0] = static_cast<float>(c00 * u);
    m[0][1] = static_cast<float>(-(m22 * m01 - m21 * m02) * u);
    m[0][2] = static_cast<float>((m12 * m01 - m11 * m02) * u);
    m[1][0] = static_cast<float>(-c01 * u);
    m[1][1] = static_cast<float>((m22 * m00 - m20 * m02) * u);
    m[1][2] = static_cast<float>(-(m12 * m00 - m10 * m02) * u);
    m[2][0] = static_cast<float>(c02 * u);
    m[2][1] = static_cast<float>(-(m21 * m00 - m20 * m01) * u);
    m[2][2] = static_cast<float>((m11 * m00 - m10 * m01) * u);
}

void QuadMap::solve()
{
    const float* X = dstX;
    const float* Y = dstY;
    Matrix3 s;
    // Both are zero when the diagonals share a midpoint, that is for a parallelogram, which needs
    // no perspective terms.
    const float sx = X[0] - X[1] + X[2] - X[3];
    const float sy = Y[0] - Y[1] + Y[2] - Y[3];
    if (sx == 0.0f && sy == 0.0f) {
        s.m[0][0] = X[1] - X[0];
        s.m[0][1] = Y[1] - Y[0];
        s.m[1][0] = X[2] - X[1];
        s.m[1][1] = Y[2] - Y[1];
        s.m[2][0] = X[0];
        s.m[2][1] = Y[0];
        s.m[2][2] = 1.0f;
    } else {
        const float dx1 = X[1] - X[2], dx2 = X[3] - X[2];
        const float dy1 = Y[1] - Y[2], dy2 = Y[3] - Y[2];
        const float den = dy2 * dx1 - dy1 * dx2;
        if (den != 0.0f) {
            // g and h are the perspective terms that make the remaining corner fit. For corners
            // (0,0), (4,0), (3,2), (1,2), g is 0 and h is 1; unit point (1,1) then gives (6, 4,
            // 2), which divides to corner 2, (3, 2).
            const float g = (sx * dy2 - sy * dx2) / den;
            const float h = (sy * dx1 - sx * dy1) / den;
            s.m[0][0] = X[1] - X[0] + g * X[1];
            s.m[0][1] = Y[1] - Y[0] + g * Y[1];
            s.m[0][2] = g;
            s.m[1][0] = X[3] - X[0] + h * X[3];
            s.m[1][1] = Y[3] - Y[0] + h * Y[3];
            s.m[1][2] = h;
            s.m[2][0] = X[0];
            s.m[2][1] = Y[0];
            s.m[2][2] = 1.0f;
        }
    }
    Matrix3 n;
    // The full chain moves (srcX0, srcY0) to the origin, scales to the unit square and then maps
    // to the quad. The source rectangle needs a width and height other than zero.
    n.m[0][0] = 1.0f / (srcX1 - srcX0);
    n.m[1][1] = 1.0f / (srcY1 - srcY0);
    n.m[2][2] = 1.0f;
    s.mapPoints(n.m, s.m);
    Matrix3 t = Matrix3::identity();
    t.m[2][0] = -srcX0;
    t.m[2][1] = -srcY0;
    s.mapPoints(t.m, forward.m);
    inverse = forward;
    inverse.invert();
    // warpWindow skips solve while this is set, so whoever changes a corner or the source
    // rectangle afterwards has to clear it.
    valid = true;
}

const std::array<std::uint8_t, 256>& warpWeights()
{
    // Built once, on first use. The 0.7 power keeps 0 and 255 but lifts the middle: 128 becomes
    // 157.
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        const double gamma = 0.7f;
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(std::nearbyint(std::pow(i / 255.0, gamma) * 255.0));
        return t;
    }();
    return table;
}

namespace {

// Nearest integer, ties to even, for values known to be finite and in int range.
int roundEven(double v)
{
    // Adding and taking away 1.5 x 2^52 leaves no fraction bits, so the sum is rounded by the
    // hardware's default mode (nearest, ties to even) without a library call per pixel. Exact
    // for |v| < 2^51; callers stay far inside that.
    constexpr double kShift = 6755399441055744.0;
    // Needs strict floating-point rules: a compiler allowed to reassociate would cancel the shift
    // and leave a truncating cast. 2.5 gives 2 and 3.5 gives 4.
    const double shifted = v + kShift;
    return static_cast<int>(shifted - kShift);
}

// The same, pinned into [lo, hi]; a NaN gives lo.
int roundClamped(double v, int lo, int hi)
{
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return roundEven(v);
}

std::uint32_t sampleOrZero(const Img32& src, int x, int y)
{
    return src.contains(x, y) ? src.pixel(x, y) : 0u;
}

constexpr int kBig = std::numeric_limits<int>::max() / 2;

// Positions in 1/256 pixel stay well inside int, with room for the +1 neighbour.
constexpr double kMaxFixed = 1 << 30;

} // namespace

gr32::Rect warpWindow(QuadMap& quad, int dstWidth, int dstHeight)
{
    if (!quad.valid)
        quad.solve();
    if (dstWidth <= 0 || dstHeight <= 0)
        return {};
    const float minX = std::min({quad.dstX[0], quad.dstX[1], quad.dstX[2], quad.dstX[3]});
    const float maxX = std::max({quad.dstX[0], quad.dstX[1], quad.dstX[2], quad.dstX[3]});
    const float minY = std::min({quad.dstY[0], quad.dstY[1], quad.dstY[2], quad.dstY[3]});
    const float maxY = std::max({quad.dstY[0], quad.dstY[1], quad.dstY[2], quad.dstY[3]});
    // The bounding box is widened by half a pixel on each side before rounding, so a quad from
    // 10.2 to 20.3 covers columns 10 to 21. x1 and y1 are inclusive until the return.
    const int x0 = std::max(roundClamped(minX - 0.5, -kBig, kBig), 0);
    const int x1 = std::min(roundClamped(maxX + 0.5, -kBig, kBig), dstWidth - 1);
    const int y0 = std::max(roundClamped(minY - 0.5, -kBig, kBig), 0);
    const int y1 = std::min(roundClamped(maxY + 0.5, -kBig, kBig), dstHeight - 1);
    if (x0 > x1 || y0 > y1)
        return {};
    return {x0, y0, x1 + 1, y1 + 1};
}

void warpQuad(Img32& dst, const Img32& src, QuadMap& quad)
{
    warpQuadInto(dst, 0, 0, dst.width, dst.height, src, quad);
}

// buffer is a tile of the dstWidth x dstHeight target with its top-left pixel at (originX,
// originY). The map is evaluated in target coordinates and the origin is taken off only when
// indexing, so that tiles line up.
void warpQuadInto(Img32& buffer, int originX, int originY, int dstWidth, int dstHeight, const Img32& src,
                  QuadMap& quad)
{
    gr32::Rect win = warpWindow(quad, dstWidth, dstHeight);
    win.left = std::max(win.left, originX);
    win.top = std::max(win.top, originY);
    win.right = std::min(win.right, originX + std::max(buffer.width, 0));
    win.bottom = std::min(win.bottom, originY + std::max(buffer.height, 0));
    if (win.isEmpty() || buffer.isEmpty())
        return;
    int L = std::max(roundClamped(quad.srcX0, -kBig, kBig), 0);
    int T = std::max(roundClamped(quad.srcY0, -kBig, kBig), 0);
    // Capped at the last column and row, because the inner branch below reads ix + 1 and iy + 1
    // without a bounds check.
    int R = std::min(roundClamped(quad.srcX1, -kBig, kBig), src.width - 1);
    int B = std::min(roundClamped(quad.srcY1, -kBig, kBig), src.height - 1);
    if (L >= R || T >= B)
        L = T = R = B = 0;
    const int x0 = win.left, x1 = win.right - 1, y0 = win.top, y1 = win.bottom - 1;

    const auto& weight = warpWeights();
    const auto& m = quad.inverse.m;
    int N = 0, M = 0;
    for (int y = y0; y <= y1; ++y) {
        const float fy = static_cast<float>(y);
        std::uint32_t* row = buffer.pixels.data() + static_cast<std::size_t>(y - originY) * buffer.width;
        for (int x = x0; x <= x1; ++x) {
            const float fxp = static_cast<float>(x);
            const float w = m[0][2] * fxp + m[1][2] * fy + m[2][2];
            if (w != 0.0f) {
                double X =
                    (static_cast<double>(m[0][0]) * fxp + static_cast<double>(m[1][0]) * fy + m[2][0]) * 256;
                double Y =
                    (static_cast<double>(m[0][1]) * fxp + static_cast<double>(m[1][1]) * fy + m[2][1]) * 256;
                if (w != 1.0f) {
                    const float r = 1.0f / w;
                    X *= r;
                    Y *= r;
                }
                // Rounding a NaN, an infinity or a huge value to int is undefined: such a pixel
                // has no source position, so it keeps what it shows.
                if (!(std::fabs(X) < kMaxFixed) || !(std::fabs(Y) < kMaxFixed))
                    continue;
                N = roundEven(X);
                M = roundEven(Y);
            }
            // N and M carry 8 fraction bits: source x 10.5 is 2688, giving texel 10 and fraction
            // 128. Negative positions stay consistent: -0.25 is -64, giving texel -1 and fraction
            // 192.
            const int ix = N >> 8, iy = M >> 8;
            const int fx = N & 0xFF, fyw = M & 0xFF;
            if (L < ix && ix < R - 1 && T < iy && iy < B - 1) {
                row[x - originX] =
                    bilinearArgb(weight[static_cast<std::size_t>(255 - fx)],
                                 weight[static_cast<std::size_t>(255 - fyw)], src.pixel(ix, iy),
                                 src.pixel(ix + 1, iy), src.pixel(ix, iy + 1), src.pixel(ix + 1, iy + 1));
            } else if (L - 1 <= ix && ix <= R && T - 1 <= iy && iy <= B) {
                // On the rim, neighbours outside the image read as transparent black, so its
                // border fades out. Weights here are linear, not from the table. Pixels farther
                // out match neither branch and keep their content.
                const std::uint32_t top =
                    blendArgb(sampleOrZero(src, ix, iy), sampleOrZero(src, ix + 1, iy), 255 - fx);
                const std::uint32_t bottom =
                    blendArgb(sampleOrZero(src, ix, iy + 1), sampleOrZero(src, ix + 1, iy + 1), 255 - fx);
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int t = static_cast<int>((top >> shift) & 0xFF);
                    const int b = static_cast<int>((bottom >> shift) & 0xFF);
                    // The difference may be negative; the shift then rounds down, and c still
                    // stays within 0 to 255.
                    const int c = b + (((255 - fyw) * (t - b) + 128) >> 8);
                    out |= (static_cast<std::uint32_t>(c) & 0xFF) << shift;
                }
                row[x - originX] = out;
            }
        }
    }
}
