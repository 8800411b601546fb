/*
 * Draws 32-bit ARGB pictures onto one another, converts them to and from QImage, writes them to
 * disk and parses integers from text. A draw whose two rectangles match in size picks one
 * per-pixel rule from the source's own draw settings and runs it over the clipped overlap; a draw
 * that changes size goes to the transfer routine of the target picture. Pixels lie row by row
 * without gaps, and the drawing loops index by width, so width, height and the pixel count must
 * agree. Saving goes through QSaveFile, which replaces the target only on commit.
 */
#include "editors/bmp32.h"

#include "render/core/argb.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace devtool {

namespace {

// The per-pixel rule of one draw, chosen once before the loop.
enum class Rule { Nothing, Copy, Custom, Blend, BlendWeighted, Merge, MergeScaled, Multiply, MultiplyAll };

// Turns the source's settings into a single rule, so the pixel loops need not test them. Modes 0
// and 2 are settled before the master alpha is looked at, so a plain copy still draws with a
// master alpha of 0.
Rule ruleOf(const Bmp32& src)
{
    int mode = src.drawMode;
    // Custom mode without a function falls back to a plain copy, which keeps an empty function
    // from being called in the loop.
    if (mode == 2 && !src.pixelFn)
        mode = 0;
    if (mode == 0)
        return Rule::Copy;
    if (mode == 2)
        return Rule::Custom;
    // Out of range counts as the nearer end: nothing below 0, the full weight above 255.
    const int m = std::clamp(src.masterAlpha, 0, 255);
    if (m == 0)
        return Rule::Nothing;
    switch (src.combineMode) {
    case 1: return m >= 255 ? Rule::Merge : Rule::MergeScaled;
    case 2: return m >= 255 ? Rule::Multiply : Rule::MultiplyAll;
    default: return m >= 255 ? Rule::Blend : Rule::BlendWeighted;
    }
}

// Walks the pixels of srcRect that lie inside src and whose target lies inside dst, row by row
// from the top and left to right, calling op(source, target) on each.
template <typename Op>
void forEachPixel(const Bmp32& src, Bmp32& dst, const Rect& dstRect, const Rect& srcRect, Op op)
{
    // The offset from source to target coordinates. In 64 bits, the difference of two extreme int
    // coordinates cannot overflow.
    const std::int64_t ox = std::int64_t{dstRect.left} - srcRect.left;
    const std::int64_t oy = std::int64_t{dstRect.top} - srcRect.top;
    // Each bound is the tightest of three limits in source coordinates: the rectangle, the source
    // picture and the target picture shifted back by the offset. With dstRect.left at -5 and
    // srcRect.left at 0, ox is -5 and x0 becomes 5, so the first five source columns are skipped
    // and column 5 lands on target column 0.
    const std::int64_t x0 = std::max<std::int64_t>({srcRect.left, 0, -ox});
    const std::int64_t x1 = std::min<std::int64_t>({srcRect.right, src.width, dst.width - ox});
    const std::int64_t y0 = std::max<std::int64_t>({srcRect.top, 0, -oy});
    const std::int64_t y1 = std::min<std::int64_t>({srcRect.bottom, src.height, dst.height - oy});
    // Without this return, a rectangle wholly outside either picture would still have pointers
    // formed from its bounds.
    if (x0 >= x1 || y0 >= y1)
        return;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint32_t* s = src.pixels.data() + y * src.width + x0;
        std::uint32_t* d = dst.pixels.data() + (y + oy) * dst.width + x0 + ox;
        for (std::int64_t n = x1 - x0; n > 0; --n)
            op(*s++, *d++);
    }
}

// Takes the scale as 1:1 and uses only the top left corner of dstRect, so callers must pass
// rectangles of equal size. Clipping is left to forEachPixel, and either rectangle may reach
// outside its picture.
void drawSameSize(const Bmp32& src, Bmp32& dst, const Rect& dstRect, const Rect& srcRect)
{
    const std::uint32_t m = static_cast<std::uint32_t>(std::clamp(src.masterAlpha, 0, 255));
    switch (ruleOf(src)) {
    case Rule::Nothing: return;
    case Rule::Copy:
        forEachPixel(src, dst, dstRect, srcRect, [](std::uint32_t s, std::uint32_t& d) { d = s; });
        return;
    case Rule::Custom: {
        const PixelFn& fn = src.pixelFn;
        // The function receives the master alpha as stored, not the clamped m the built-in rules
        // use; a negative value arrives as a large unsigned number.
        const std::uint32_t master = static_cast<std::uint32_t>(src.masterAlpha);
        forEachPixel(src, dst, dstRect, srcRect,
                     [&fn, master](std::uint32_t s, std::uint32_t& d) { fn(s, d, master); });
        return;
    }
    case Rule::Blend:
        forEachPixel(src, dst, dstRect, srcRect, [](std::uint32_t s, std::uint32_t& d) {
            // The two ends need no blending: alpha 255 replaces the target and alpha 0 leaves it
            // as it is.
            const std::uint32_t a = s >> 24;
            if (a == 255)
                d = s;
            else if (a != 0)
                d = blendArgb(s, d, static_cast<int>(a));
        });
        return;
    case Rule::BlendWeighted:
        forEachPixel(src, dst, dstRect, srcRect, [m](std::uint32_t s, std::uint32_t& d) {
            // Adding 1 before the shift lets a full source alpha keep the whole master weight:
            // alpha 255 with m 128 gives 256 * 128 >> 8 = 128. Alpha 0 gives m >> 8, which is 0,
            // so transparent pixels are skipped.
            const std::uint32_t w = ((s >> 24) + 1) * m >> 8;
            if (w != 0)
                d = blendArgb(s, d, static_cast<int>(w));
        });
        return;
    case Rule::Merge:
        forEachPixel(src, dst, dstRect, srcRect,
                     [](std::uint32_t s, std::uint32_t& d) { d = argbMerge(s, d); });
        return;
    case Rule::MergeScaled:
        forEachPixel(src, dst, dstRect, srcRect, [m](std::uint32_t s, std::uint32_t& d) {
            // Only the alpha byte is scaled, and the colour goes to the merge unchanged. Alpha 128
            // with m 128 gives 16384 / 255 = 64.
            const std::uint32_t a = (s >> 24) * m / 255;
            d = argbMerge((s & 0x00FFFFFFu) | a << 24, d);
        });
        return;
    case Rule::Multiply:
        forEachPixel(src, dst, dstRect, srcRect, [](std::uint32_t s, std::uint32_t& d) {
            // A pixel that is transparent on either side leaves the target untouched.
            if ((s >> 24) != 0 && (d >> 24) != 0)
                d = argbModulate(s, d);
        });
        return;
    case Rule::MultiplyAll:
        // Below full master alpha the target's own alpha is not asked: transparent pixels are
        // multiplied too.
        forEachPixel(src, dst, dstRect, srcRect, [](std::uint32_t s, std::uint32_t& d) {
            if ((s >> 24) != 0)
                d = argbModulate(s, d);
        });
        return;
    }
}

// Stores the low byte first by shifting, so the result does not depend on the byte order of the
// host.
void putLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace

// The smallest rectangle holding the points, with right and bottom exclusive. Points (2, 3) and
// (5, 3) give {2, 3, 6, 4}. An empty list gives one pixel at the origin, so the result has an area
// either way.
Rect pointsBounds(const std::vector<Point>& points)
{
    if (points.empty())
        return {0, 0, 1, 1};
    Rect r(points.front().x, points.front().y, points.front().x, points.front().y);
    for (const Point& p : points) {
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::min(r.top, p.y);
        r.bottom = std::max(r.bottom, p.y);
    }
    return {r.left, r.top, r.right + 1, r.bottom + 1};
}

// Edges count as inside, so a rectangle contains itself. Both edges of o are tested against both
// of ours, which also covers an o whose left and right, or top and bottom, are swapped.
bool Rect::contains(const Rect& o) const
{
    return o.left >= left && o.left <= right && o.right >= left && o.right <= right && o.top >= top &&
           o.top <= bottom && o.bottom >= top && o.bottom <= bottom;
}

Bmp32::Bmp32(Bmp32&& other) noexcept
    : Img32(std::move(static_cast<Img32&>(other))), drawMode(other.drawMode), combineMode(other.combineMode),
      masterAlpha(other.masterAlpha), extra1(other.extra1), extra2(other.extra2),
      stretchFilter(other.stretchFilter), pixelFn(std::move(other.pixelFn))
{
    // The moved-from picture is left with size 0 and no pixels, so its dimensions never describe a
    // buffer it has given away.
    other.width = other.height = 0;
    other.pixels.clear();
}

Bmp32& Bmp32::operator=(Bmp32&& other) noexcept
{
    // Without this check, moving a picture onto itself would end in the lines below that empty the
    // source.
    if (this == &other)
        return *this;
    width = other.width;
    height = other.height;
    pixels = std::move(other.pixels);
    drawMode = other.drawMode;
    combineMode = other.combineMode;
    masterAlpha = other.masterAlpha;
    extra1 = other.extra1;
    extra2 = other.extra2;
    stretchFilter = other.stretchFilter;
    pixelFn = std::move(other.pixelFn);
    other.width = other.height = 0;
    other.pixels.clear();
    return *this;
}

// Negative sizes count as 0. An unchanged size returns early and keeps the pixels, so a call is no
// way to clear the picture; use fill for that.
void Bmp32::setSize(int w, int h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height)
        return;
    Img32::setSize(w, h, 0);
}

void Bmp32::fill(std::uint32_t argb)
{
    std::fill(pixels.begin(), pixels.end(), argb);
}

void Bmp32::assign(const Bmp32& src)
{
    if (this == &src)
        return;
    // An empty source only empties this picture: the return below comes before the draw settings
    // are copied.
    setSize(src.width, src.height);
    if (isEmpty())
        return;
    pixels = src.pixels;
    drawMode = src.drawMode;
    masterAlpha = src.masterAlpha;
    extra1 = src.extra1;
    extra2 = src.extra2;
    stretchFilter = src.stretchFilter;
}

// The target rectangle takes the picture's own size, so this never stretches and can go straight
// to drawSameSize.
void Bmp32::drawAt(Bmp32& dst, int x, int y) const
{
    if (isEmpty() || dst.isEmpty())
        return;
    drawSameSize(*this, dst, Rect{x, y, x + width, y + height}, Rect{0, 0, width, height});
}

void drawTo(const Bmp32& src, Bmp32& dst, const Rect& dstRect, const Rect& srcRect)
{
    if (src.isEmpty() || dst.isEmpty())
        return;
    // Equal sizes skip the stretching transfer, so the stretch filter plays no part and every
    // rule, merge and multiply included, is available.
    if (dstRect.width() == srcRect.width() && dstRect.height() == srcRect.height()) {
        drawSameSize(src, dst, dstRect, srcRect);
        return;
    }
    PixelCombiner combiner;
    // The transfer takes a combiner of two arguments, so the function is copied into a lambda with
    // the master alpha bound as its third. In other modes the combiner stays empty.
    if (src.drawMode == 2 && src.pixelFn)
        combiner = [fn = src.pixelFn, m = static_cast<std::uint32_t>(src.masterAlpha)](
                       std::uint32_t s, std::uint32_t& d) { fn(s, d, m); };
    gr32::Rect clip{0, 0, dst.width, dst.height};
    // What the transfer refuses (merge or multiply stretched, a custom draw off filter 2, a filter
    // above 6) draws nothing; the editors rely on that rather than on a fallback.
    (void)dst.transfer(dstRect, clip, src, srcRect, src.stretchFilter, src.drawMode, src.combineMode,
                       src.masterAlpha, combiner);
}

Bmp32 fromQImage(const QImage& image)
{
    Bmp32 out;
    if (image.isNull())
        return out;
    // Format_ARGB32 holds each pixel as a 32-bit word with alpha on top and not premultiplied, the
    // layout the rules here read with s >> 24. Rows can then be copied whole.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.Img32::setSize(argb.width(), argb.height(), 0);
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, argb.constScanLine(y),
                    static_cast<std::size_t>(out.width) * 4);
    return out;
}

QImage toQImage(const Bmp32& bmp)
{
    // The pixel count is checked because the row copies below would read past a buffer shorter
    // than its dimensions promise. A null image tells the caller there is nothing to show.
    if (bmp.isEmpty() || bmp.pixels.size() != static_cast<std::size_t>(bmp.width) * bmp.height)
        return {};
    QImage image(bmp.width, bmp.height, QImage::Format_ARGB32);
    for (int y = 0; y < bmp.height; ++y)
        std::memcpy(image.scanLine(y), bmp.pixels.data() + static_cast<std::size_t>(y) * bmp.width,
                    static_cast<std::size_t>(bmp.width) * 4);
    return image;
}

// The suffix alone picks the format, whatever its case: png, jpg or jpeg go through Qt's writer,
// and any other suffix, or none, gives a top-down BMP.
bool savePicture(const Bmp32& bmp, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("png")                                      ? "PNG"
                         : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
                                                                                             : nullptr;
    if (!format)
        return bmp.saveBmp(path, false);
    QImage image = toQImage(bmp);
    if (image.isNull())
        return false;
    // JPEG stores no alpha, so the image is made opaque first.
    if (qstrcmp(format, "JPEG") == 0)
        image = image.convertToFormat(QImage::Format_RGB32);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    // The device's error is asked as well as the writer's result, and cancelling keeps whatever
    // file stood at the path before.
    if (!writer.write(image) || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool Bmp32::saveBmp(const QString& path, bool bottomUp) const
{
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, 0));
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, 0));
    const std::uint64_t dataSize = w * h * 4;
    const std::uint64_t fileSize = dataSize + 54;
    // The header's size fields are 32 bits: a bigger picture has no honest file.
    if (fileSize > 0xFFFFFFFFu)
        return false;
    // A size with no pixels behind it would make a file whose header promises what is not there.
    if (pixels.size() != w * h)
        return false;
    // Fields not set below stay 0, among them the compression field, which means plain
    // uncompressed pixels. The 54 bytes are the 14-byte file header and the 40-byte info header.
    std::array<std::uint8_t, 54> head{};
    head[0] = 'B';
    head[1] = 'M';
    putLe32(&head[2], static_cast<std::uint32_t>(fileSize));
    putLe32(&head[10], 54);
    putLe32(&head[14], 40);
    putLe32(&head[18], static_cast<std::uint32_t>(w));
    // A negative height marks rows stored from the top down: a height of 2 is written as
    // 0xFFFFFFFE. The sign must match the row order chosen in the loop below.
    putLe32(&head[22], bottomUp ? static_cast<std::uint32_t>(h)
                                : static_cast<std::uint32_t>(-static_cast<std::int64_t>(h)));
    head[26] = 1;
    head[28] = 32;
    putLe32(&head[34], static_cast<std::uint32_t>(dataSize));

    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile whose last flush fails still commits the short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    bool ok = file.write(reinterpret_cast<const char*>(head.data()), head.size()) ==
              static_cast<qint64>(head.size());
    // BMP rows must be a multiple of 4 bytes long; at 4 bytes a pixel they are so without padding.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    for (std::uint64_t r = 0; ok && r < h; ++r) {
        // For three rows, bottom-up writes 2, 1, 0 and top-down 0, 1, 2.
        const std::uint64_t y = bottomUp ? h - 1 - r : r;
        const std::uint32_t* p = pixels.data() + y * w;
        for (std::uint64_t x = 0; x < w; ++x)
            putLe32(&row[static_cast<std::size_t>(x) * 4], p[x]);
        ok = file.write(reinterpret_cast<const char*>(row.data()), static_cast<qint64>(row.size())) ==
             static_cast<qint64>(row.size());
    }
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Reads leading spaces, an optional sign, an optional hexadecimal prefix ($, x or 0x) and then
// digits up to the end of the text. Anything else, a trailing space included, gives def.
int parseIntDef(const QString& text, int def)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i == n)
        return def;
    bool negative = false;
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n &&
        (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it is not a number.
    if (i == n)
        return def;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return def;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Testing after each digit keeps the value below 2^36 at its largest, so a long run of
        // digits cannot overflow the 64 bits.
        if (value > 0xFFFFFFFFu)
            return def;
    }
    std::int64_t v = 0;
    if (hex) {
        // Hexadecimal is read as a 32-bit pattern: $FFFFFFFF gives -1, and -$FFFFFFFF therefore
        // gives 1.
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    } else {
        // Decimal must fit an int, with one more allowed on the negative side: -2147483648 is
        // accepted, while 2147483648 gives def.
        if (value > (negative ? 2147483648u : 2147483647u))
            return def;
        v = static_cast<std::int64_t>(value);
    }
    if (negative)
        v = -v;
    // Only "-80000000" in hexadecimal lands outside: it wraps as the 32-bit negation does.
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

} // namespace devtool
