#include "editors/colouradjust.h"

#include <algorithm>

namespace devtool {

namespace {

// One channel through brightness and gain (integer) and then contrast (double). The small
// addition keeps a value the arithmetic should give exactly from landing a hair below its
// integer: without it 255/255/255 lowered 20 of the 256 channel values by one, and every slider
// release baked that loss into the picture. No true result lies that close below an integer
// (the contrast step has a denominator of 510).
int adjustChannel(std::int64_t c, std::int64_t brightness, std::int64_t gain, double contrastScale)
{
    const std::int64_t v = brightness * c * gain / 65025;
    double f = ((static_cast<double>(v) / 255.0 - 0.5) * contrastScale + 0.5) * 255.0 + 1e-9;
    f = std::clamp(f, 0.0, 255.0);
    return static_cast<int>(f);
}

} // namespace

void adjustColours(const Bmp32& src, Bmp32& dst, int brightness, int contrast, int red, int green, int blue,
                   std::uint32_t keyKeep)
{
    if (src.isEmpty())
        return;
    const std::size_t n = std::min(static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height),
                                   std::min(src.pixels.size(), dst.pixels.size()));
    const double k = static_cast<double>(contrast) / 255.0;
    // A channel value has only 256 possibilities: one table per gain, built once per call.
    int lut[3][256];
    const int gains[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch)
        for (int c = 0; c < 256; ++c)
            lut[ch][c] = adjustChannel(c, brightness, gains[ch], k);
    const std::uint32_t* s = src.pixels.data();
    std::uint32_t* d = dst.pixels.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = s[i];
        if (p < 0x01000000u || p == keyKeep)
            continue;
        d[i] = (p & 0xFF000000u) | static_cast<std::uint32_t>(lut[0][p >> 16 & 0xFF]) << 16 |
               static_cast<std::uint32_t>(lut[1][p >> 8 & 0xFF]) << 8 |
               static_cast<std::uint32_t>(lut[2][p & 0xFF]);
    }
}

} // namespace devtool
