// The glow picture: a bottom-up 32-bit bitmap whose alpha is (1 - r^2)^0.6 scaled to 245 at
// most, r measured so that the corners still keep some light.
#include "ui/glowbitmap.h"

#include <cmath>

namespace {

// Stores v lowest byte first whatever the host's byte order; the caller must leave four bytes free
// from at.
void putGlowLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

std::vector<std::uint8_t> makeGlowBitmap(int colour)
{
    constexpr int kSide = 128;
    // 54 header bytes plus 128 * 128 * 4 pixel bytes make 65590, so kSide and kGlowBitmapBytes
    // must change together or the pixel loop misses the buffer's end. Header fields not set below
    // stay zero.
    std::vector<std::uint8_t> out(kGlowBitmapBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    putGlowLe32(out, 2, kGlowBitmapBytes);
    putGlowLe32(out, 10, 54);
    putGlowLe32(out, 14, 40);
    putGlowLe32(out, 18, kSide);
    putGlowLe32(out, 22, kSide);
    out[26] = 1;
    out[28] = 32;
    putGlowLe32(out, 34, kSide * kSide * 4);
    const auto blue = static_cast<std::uint8_t>(colour);
    const auto green = static_cast<std::uint8_t>(colour >> 8);
    const auto red = static_cast<std::uint8_t>(colour >> 16);
    for (int i = 0; i < kSide; ++i) {
        // Measured from the pixel's centre; dividing by 0.9 keeps r^2 near 0.61 in the corners,
        // which gives alpha 140 there.
        const double y = ((i + 0.5) / kSide - 0.5) / 0.9;
        for (int j = 0; j < kSide; ++j) {
            const double x = ((j + 0.5) / kSide - 0.5) / 0.9;
            double v = 1.0 - (x * x + y * y);
            // pow of a negative base with exponent 0.6 would be NaN.
            if (v < 0.0)
                v = 0.0;
            const double alpha = std::round(std::pow(v, 0.6) * (245.0 / 255.0) * 255.0);
            // Rows are stored bottom first: i = 0 lands at 54 + 127 * 512 = 65078.
            const std::size_t at = 54 + std::size_t(kSide - 1 - i) * kSide * 4 + std::size_t(j) * 4;
            out[at] = blue;
            out[at + 1] = green;
            out[at + 2] = red;
            out[at + 3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return out;
}
