/*
 * Paints feathered discs and blits sprites directly into the pixels of an Img32. drawSoftDisc
 * mixes its colour in by distance alone, ignoring the alpha of argb as a blend factor, whereas the
 * two blits hand each pixel pair to blendMasterAlpha with the given opacity.
 */
#include "render/core/softdisc.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cmath>

void drawSoftDisc(Img32& image, std::uint32_t argb, float cx, float cy, float r, float f)
{
    if (image.isEmpty() || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(f))
        return;
    const float inner = static_cast<float>(r - 0.5 * f);
    const float outer = static_cast<float>(r + 0.5 * f);
    // The reach is clamped to the image before the conversion, so no coordinate overflows.
    auto span = [](double lo, double hi, int size) {
        lo = std::clamp(lo, 0.0, static_cast<double>(size));
        hi = std::clamp(hi, 0.0, static_cast<double>(size));
        return std::pair<int, int>(static_cast<int>(lo), static_cast<int>(hi));
    };
    const auto [x0, x1] = span(static_cast<double>(cx) - r - f, static_cast<double>(cx) + r + f, image.width);
    const auto [y0, y1] =
        span(static_cast<double>(cy) - r - f, static_cast<double>(cy) + r + f, image.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Distance runs to the integer pixel coordinate, not to x + 0.5, so a disc with cx =
            // 10 is centred on column 10.
            const float d = static_cast<float>(std::hypot(static_cast<float>(static_cast<float>(x) - cx),
                                                          static_cast<float>(static_cast<float>(y) - cy)));
            std::uint32_t& p = image.pixel(x, y);
            if (d < inner) {
                p = argb;
            } else if (d < outer && f > 0) {
                // w falls from 255 at the inner edge through 127 at d = r to 0 at the outer edge.
                // With r = 10 and f = 4, d = 9 gives 191.
                const int w = static_cast<int>((r - d) * 2 / f * 127.5f + 127.5f);
                std::uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int o = static_cast<int>((p >> shift) & 0xFF);
                    const int n = static_cast<int>((argb >> shift) & 0xFF);
                    // Adding 128 rounds the shift by 8. The step n - o may be negative, but the
                    // result stays between o and n, so no byte spills into its neighbour.
                    const int c = ((o << 8) + 128 + (n - o) * w) >> 8;
                    out |= (static_cast<std::uint32_t>(c) & 0xFF) << shift;
                }
                p = out;
            }
        }
    }
}

void blendSprite(const Img32& sprite, Img32& target, int x, int y, int opacity)
{
    if (sprite.isEmpty() || target.isEmpty())
        return;
    // Worked in 64 bits: a far-off position must not overflow while it is clipped.
    const std::int64_t x64 = x, y64 = y;
    // The bounds are in sprite coordinates. A sprite 10 wide at x = -3 over a target 5 wide draws
    // its columns 3 to 7 onto target columns 0 to 4; without overlap the range is empty.
    const std::int64_t sx0 = std::max<std::int64_t>(0, -x64), sy0 = std::max<std::int64_t>(0, -y64);
    const std::int64_t sx1 = std::min<std::int64_t>(sprite.width, target.width - x64);
    const std::int64_t sy1 = std::min<std::int64_t>(sprite.height, target.height - y64);
    for (std::int64_t sy = sy0; sy < sy1; ++sy)
        for (std::int64_t sx = sx0; sx < sx1; ++sx)
            blendMasterAlpha(sprite.pixel(static_cast<int>(sx), static_cast<int>(sy)),
                             target.pixel(static_cast<int>(x64 + sx), static_cast<int>(y64 + sy)), opacity);
}

void blendSameSize(const Img32& top, Img32& target, int opacity)
{
    if (top.width != target.width || top.height != target.height || top.isEmpty())
        return;
    // One index serves both images, which relies on equal width and height meaning equally long
    // pixel arrays.
    for (std::size_t i = 0; i < target.pixels.size(); ++i)
        blendMasterAlpha(top.pixels[i], target.pixels[i], opacity);
}
