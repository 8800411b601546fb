#include "render/core/img32.h"

#include "render/core/argb.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Source read by flat index, as the stretched draws sample: outside the pixel vector reads 0.
std::uint32_t flatAt(const Img32& img, std::int64_t index)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= img.pixels.size())
        return 0;
    return img.pixels[static_cast<std::size_t>(index)];
}

} // namespace

std::uint32_t argbMerge(std::uint32_t fg, std::uint32_t bg)
{
    const std::uint32_t fa = fg >> 24;
    const std::uint32_t ba = bg >> 24;
    if (fa == 0)
        return bg;
    if (ba == 0 || fa == 255)
        return fg;
    const std::uint32_t ra = ba + fa - (ba * fa) / 255;
    const std::uint32_t s = 65535 / ra;
    std::uint32_t out = ra << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t pb = (((bg >> shift) & 0xFF) * ba) >> 8;
        const std::uint32_t t = pb + ((((fg >> shift) & 0xFF) * fa) >> 8);
        const std::uint32_t k = (pb * fa) >> 8;
        const std::uint32_t v = t > k ? t - k : 0;
        out |= (((v * s) >> 8) & 0xFF) << shift;
    }
    return out;
}

void gr32c::Mode::apply(std::uint32_t src, std::uint32_t& dst) const
{
    if (drawMode == 0) {
        dst = src;
        return;
    }
    if (drawMode == 2) {
        switch (customKind) {
        case 1: {
            if (isTransparentArgb(dst))
                return;
            const std::uint32_t lum =
                (61 * ((src >> 16) & 0xFF) + 174 * ((src >> 8) & 0xFF) + 21 * (src & 0xFF)) >> 8;
            dst = (dst & 0x00FFFFFFu) | lum << 24;
            return;
        }
        case 2:
            if (isTransparentArgb(src) || (src & 0x00FFFFFFu) == 0)
                return;
            dst = (src & 0xFF000000u) |
                  (argbAddSat(src, static_cast<std::uint32_t>(masterAlpha)) & 0x00FFFFFFu);
            return;
        case 3:
            if (isTransparentArgb(dst) || (dst & 0x00FFFFFFu) == 0 || (src & 0x00FFFFFFu) == 0)
                return;
            dst = argbAddSat(dst, src);
            return;
        default: dst = src; return;
        }
    }
    switch (combineMode) {
    case 1: {
        std::uint32_t s = src;
        if (masterAlpha < 255) {
            const std::uint32_t a =
                ((src >> 24) * static_cast<std::uint32_t>(std::max(masterAlpha, 0))) / 255;
            s = (src & 0x00FFFFFFu) | a << 24;
        }
        dst = argbMerge(s, dst);
        return;
    }
    case 2:
        if (isTransparentArgb(src))
            return;
        if (masterAlpha >= 255 && isTransparentArgb(dst))
            return;
        dst = argbModulate(src, dst);
        return;
    default: blendMasterAlpha(src, dst, masterAlpha); return;
    }
}

void Img32::setSize(std::int32_t w, std::int32_t h, std::uint32_t fill)
{
    width = w;
    height = h;
    if (w > 0 && h > 0)
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    else
        pixels.clear();
}

Img32 Img32::fromBmp(std::span<const std::uint8_t> bytes)
{
    return fromBmp(bytes.data(), bytes.size());
}

Img32 Img32::fromBmp(const std::uint8_t* data, std::size_t size)
{
    Img32 img;
    if (data == nullptr || size < 54 || data[0] != 0x42 || data[1] != 0x4D)
        return img;
    const std::uint64_t offset = readLe32(data + 10);
    const auto width = static_cast<std::int32_t>(readLe32(data + 18));
    const auto height = static_cast<std::int32_t>(readLe32(data + 22));
    const unsigned bits = static_cast<unsigned>(data[28]) | static_cast<unsigned>(data[29]) << 8;
    const std::uint32_t compression = readLe32(data + 30);
    if (width <= 0 || height == 0 || height == INT32_MIN || compression != 0 || (bits != 24 && bits != 32))
        return img;
    const std::int32_t rows = height < 0 ? -height : height;
    // The header alone decides the size: refuse what no layout picture needs before allocating.
    if (width > kMaxImageSide || rows > kMaxImageSide ||
        static_cast<std::int64_t>(width) * rows > kMaxImagePixels)
        return img;
    img.setSize(width, rows, 0);
    const std::uint64_t bpp = bits / 8;
    const std::uint64_t stride = bits == 32 ? 4ull * width : (3ull * width + 3) & ~3ull;
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint64_t fileRow = height > 0 ? static_cast<std::uint64_t>(rows - 1 - y) : y;
        const std::uint64_t rowStart = offset + fileRow * stride;
        if (rowStart >= size)
            continue;
        // Pixels whose bytes all lie inside the data.
        const std::uint64_t avail = (size - rowStart) / bpp;
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::uint64_t>(avail, width));
        const std::uint8_t* p = data + rowStart;
        std::uint32_t* out = img.pixels.data() + static_cast<std::size_t>(y) * width;
        if (bits == 32) {
            for (std::int32_t x = 0; x < n; ++x, p += 4)
                out[x] = readLe32(p);
        } else {
            for (std::int32_t x = 0; x < n; ++x, p += 3)
                out[x] = 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 |
                         static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        }
    }
    return img;
}

void Img32::fillRect(int x0, int y0, int x1, int y1, std::uint32_t argb)
{
    if (isEmpty())
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        std::fill_n(pixels.data() + static_cast<std::size_t>(y) * width + x0, std::max(x1 - x0, 0), argb);
}

void Img32::frameRect(int x0, int y0, int x1, int y1, std::uint32_t argb)
{
    if (isEmpty() || x0 >= x1 || y0 >= y1)
        return;
    auto put = [&](int x, int y) {
        if (contains(x, y))
            pixel(x, y) = argb;
    };
    for (int x = x0; x < x1; ++x) {
        put(x, y0);
        if (y0 < y1 - 1)
            put(x, y1 - 1);
    }
    for (int y = y0 + 1; y <= y1 - 2; ++y) {
        put(x0, y);
        if (x0 < x1 - 1)
            put(x1 - 1, y);
    }
}

void Img32::copyRect(int sx, int sy, int w, int h, Img32& dst, int dx, int dy) const
{
    if (isEmpty() || dst.isEmpty())
        return;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            if (contains(sx + j, sy + i) && dst.contains(dx + j, dy + i))
                dst.pixel(dx + j, dy + i) = pixel(sx + j, sy + i);
        }
    }
}

void Img32::blitOver(int x0, int y0, int x1, int y1, Img32& dst, int dx, int dy) const
{
    if (isEmpty() || dst.isEmpty())
        return;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int tx = dx + x - x0, ty = dy + y - y0;
            if (contains(x, y) && dst.contains(tx, ty))
                drawOverArgb(pixel(x, y), dst.pixel(tx, ty));
        }
    }
}

void Img32::drawOver(int dx, int dy, const Img32& src, int sx, int sy, int w, int h)
{
    src.blitOver(sx, sy, sx + w, sy + h, *this, dx, dy);
}

void Img32::blit(Img32& dst, int dx, int dy, int x0, int y0, int x1, int y1, bool blend, int opacity) const
{
    if (isEmpty() || dst.isEmpty())
        return;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int tx = dx + x - x0, ty = dy + y - y0;
            if (!contains(x, y) || !dst.contains(tx, ty))
                continue;
            if (blend)
                blendMasterAlpha(pixel(x, y), dst.pixel(tx, ty), opacity);
            else
                dst.pixel(tx, ty) = pixel(x, y);
        }
    }
}

void Img32::composite(const Img32& src, int x, int y, bool opaque, bool merge)
{
    if (isEmpty() || src.isEmpty())
        return;
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(src.width, width - x), y1 = std::min(src.height, height - y);
    if (x0 >= x1)
        return;
    for (int sy = y0; sy < y1; ++sy) {
        const std::uint32_t* s = src.pixels.data() + static_cast<std::size_t>(sy) * src.width;
        std::uint32_t* d = pixels.data() + static_cast<std::size_t>(sy + y) * width + x;
        if (opaque) {
            std::copy(s + x0, s + x1, d + x0);
        } else if (merge) {
            for (int sx = x0; sx < x1; ++sx)
                d[sx] = argbMerge(s[sx], d[sx]);
        } else {
            for (int sx = x0; sx < x1; ++sx)
                drawOverArgb(s[sx], d[sx]);
        }
    }
}

void Img32::drawWithMode(int x, int y, const Img32& src, gr32::Rect srcRect, const gr32c::Mode& mode)
{
    if (src.isEmpty() || isEmpty() || (mode.drawMode == 1 && mode.masterAlpha == 0))
        return;
    const int left = srcRect.left, top = srcRect.top;
    const int l = std::max(srcRect.left, 0), t = std::max(srcRect.top, 0);
    const int r = std::min(srcRect.right, src.width), b = std::min(srcRect.bottom, src.height);
    if (t >= b)
        return;
    for (int sy = t; sy < b; ++sy) {
        const int ty = y + sy - top;
        if (ty < 0 || ty >= height)
            continue;
        for (int sx = l; sx < r; ++sx) {
            const int tx = x + sx - left;
            if (tx >= 0 && tx < width)
                mode.apply(src.pixel(sx, sy), pixel(tx, ty));
        }
    }
}

void Img32::copyArea(const gr32::Rect& area, const Img32& src, int sx, int sy, int drawMode, int masterAlpha)
{
    if (isEmpty())
        return;
    // Callers clip the area; stay inside the destination all the same.
    const int l = std::max(area.left, 0), t = std::max(area.top, 0);
    const int r = std::min(area.right, width), b = std::min(area.bottom, height);
    const bool copy = drawMode == 0 || drawMode == 2;
    for (int y = t; y < b; ++y) {
        const std::int64_t rowIndex = static_cast<std::int64_t>(sy + (y - area.top)) * src.width + sx;
        std::uint32_t* d = pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = l; x < r; ++x) {
            const std::uint32_t s = flatAt(src, rowIndex + (x - area.left));
            if (copy)
                d[x] = s;
            else
                blendMasterAlpha(s, d[x], masterAlpha);
        }
    }
}

void Img32::stretchBlit(int sx, int sy, int sw, int sh, Img32& dst, int dx, int dy, int dw, int dh,
                        bool blend, int opacity) const
{
    if (isEmpty() || dst.isEmpty() || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const double fx = static_cast<float>(static_cast<double>(sw) / dw);
    const double fy = static_cast<float>(static_cast<double>(sh) / dh);
    for (int i = 0; i < dh; ++i) {
        const int ty = dy + i;
        if (ty < 0 || ty >= dst.height)
            continue;
        const int srow = dh == 1 ? (2 * sy + sh - 1) / 2 : static_cast<int>(fy * i + sy);
        for (int j = 0; j < dw; ++j) {
            const int tx = dx + j;
            if (tx < 0 || tx >= dst.width)
                continue;
            const int scol = dw == 1 ? (2 * sx + sw - 1) / 2 : static_cast<int>(fx * j + sx);
            if (!contains(scol, srow))
                continue;
            const std::uint32_t s = pixel(scol, srow);
            std::uint32_t& d = dst.pixel(tx, ty);
            if (!blend) {
                d = s;
            } else if (opacity >= 255) {
                drawOverArgb(s, d);
            } else {
                const int w = opacity * (static_cast<int>(s >> 24) + 1);
                if (w > 255)
                    d = blendArgb(s, d, w >> 8);
            }
        }
    }
}

void Img32::modulateStretch(Img32& dst, int x0, int y0, int x1, int y1) const
{
    if (isEmpty() || dst.isEmpty() || x1 - x0 <= 0)
        return;
    const int w = x1 - x0, h = y1 - y0;
    const bool same = w == width && h == height;
    auto srcIndex = [same](int i, int n, int size) {
        if (same)
            return i;
        if (n > 1)
            return static_cast<int>(static_cast<double>(static_cast<float>(static_cast<double>(size) / n)) *
                                    i);
        return (size - 1) / 2;
    };
    for (int i = 0; i < h; ++i) {
        const int ty = y0 + i;
        if (ty < 0 || ty >= dst.height)
            continue;
        const int sy = srcIndex(i, h, height);
        for (int j = 0; j < w; ++j) {
            const int tx = x0 + j;
            if (tx < 0 || tx >= dst.width)
                continue;
            const int sx = srcIndex(j, w, width);
            if (!contains(sx, sy))
                continue;
            const std::uint32_t s = pixel(sx, sy);
            std::uint32_t& d = dst.pixel(tx, ty);
            if (isTransparentArgb(s) || isTransparentArgb(d))
                continue;
            d = argbModulate(s, d);
        }
    }
}

void Img32::forceOpaque()
{
    for (std::uint32_t& p : pixels)
        p |= 0xFF000000u;
}

void Img32::keyOut(std::uint32_t key)
{
    const std::uint32_t colour = key & 0x00FFFFFFu;
    for (std::uint32_t& p : pixels) {
        const std::uint32_t c = p & 0x00FFFFFFu;
        p = c == colour ? c : (c | 0xFF000000u);
    }
}
