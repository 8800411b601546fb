// Polygon lists of any shape, size and position must fill or be refused without touching memory
// outside the target: the first bytes choose the target size, quality (5 and above included),
// fill rule and mode; the rest are 16.16 points, a zero count starting a new polygon.
#include "render/core/polyfill.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int w = 1 + data[0] % 40, h = 1 + data[1] % 40;
    const int q = data[2] % 6;
    const bool nonZero = data[2] & 0x80;
    const int mode = (data[2] >> 6) & 1;
    std::uint32_t colour = 0xFF000000u | data[3] * 0x010101u;
    if (data[4] & 1)
        colour = (colour & 0xFFFFFFu) | static_cast<std::uint32_t>(data[4]) << 24;
    gr32::FixedPolygonList polys(1);
    for (std::size_t i = 5; i + 8 <= size; i += 8) {
        gr32::FixedPoint p;
        std::memcpy(&p.x, data + i, 4);
        std::memcpy(&p.y, data + i + 4, 4);
        // Most points land near the target so that the spans are exercised, not only the clamps.
        if (!(data[i] & 0x80)) {
            p.x = p.x % (std::int32_t{w + 4} << 16);
            p.y = p.y % (std::int32_t{h + 4} << 16);
        }
        if (p.x == 0 && !polys.back().empty())
            polys.emplace_back();
        polys.back().push_back(p);
    }
    Img32 img;
    img.setSize(w, h, 0x80402010u);
    gr32::fillPolygonsAA(img, polys, colour, q, nonZero, mode);
    if (img.pixels.size() != static_cast<std::size_t>(w) * h)
        std::abort();
    gr32::SpanList spans;
    if (gr32::buildSpanList(w, h, polys, q, spans))
        gr32::rasterizeSpans(spans, q, nonZero, [&](int row, int x, int count, const std::int32_t* cov) {
            const int S = 1 << gr32::kQualityShift[q];
            if (row < 0 || row >= h || x < 0 || count < 2)
                std::abort();
            for (int j = 0; j < count; ++j)
                if (cov[j] < 0 || cov[j] > S * (S - 1))
                    std::abort();
        });
    if (!polys.front().empty()) {
        const gr32::FixedPoint c = polys.front().front();
        float radius = 0;
        std::memcpy(&radius, data + 1, 4);
        gr32::drawDiscAA(img, colour, c.x, c.y, radius, (data[4] & 7) * 0.5f);
    }
    return 0;
}
