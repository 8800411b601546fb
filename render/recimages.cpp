/*
 * Converts pictures between QImage and the BMP bytes kept in component records. Writing goes
 * either through Qt, which drops alpha, or through a hand-built 32-bit file that keeps it; reading
 * starts from Qt's decoder and replaces its result only when the fourth bytes carry real alpha.
 * The record functions map a slot to its tag, where 0 means the slot has none, and pass the bytes
 * through these converters. Switching transparency decodes each stored picture, changes its alpha
 * and encodes it again.
 */
#include "render/recimages.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>

namespace {

void putLe16(tamb::Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first: 54 is stored as 54, 0, 0, 0. The caller makes sure that four bytes from `at`
// exist.
void putLe32(tamb::Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Every pixel opaque, or the bottom-left pixel's colour made fully transparent.
QImage keyed(const QImage& source, bool transparent)
{
    // ARGB32 holds colours not multiplied by alpha, so the alpha byte can be changed on its own.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] |= 0xFF000000u;
    }
    if (!transparent || w <= 0 || h <= 0)
        return img;
    // The key has its alpha bits cleared, so writing it back keeps the colour and sets alpha 0:
    // 0xFFFF00FF becomes 0x00FF00FF. A later opaque pass can therefore bring the colour back.
    const QRgb key = img.pixel(0, h - 1) & 0xFFFFFFu;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0xFFFFFFu) == key)
                row[x] = key;
    }
    return img;
}

tamb::Bytes encode(const QImage& picture, bool withAlpha)
{
    return withAlpha ? imageToBmp32Bytes(picture) : imageToBmpBytes(picture);
}

} // namespace

tamb::Bytes imageToBmpBytes(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        return {};
    return tamb::Bytes(data.begin(), data.end());
}

tamb::Bytes imageToBmp32Bytes(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const auto w = static_cast<std::uint32_t>(img.width()), h = static_cast<std::uint32_t>(img.height());
    const std::uint32_t pixelBytes = 4 * w * h;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling supplies
    // the fields not written below, among them compression 0. A 2 x 2 picture has 16 pixel bytes
    // and makes a 70-byte file.
    tamb::Bytes out(54 + static_cast<std::size_t>(pixelBytes), 0);
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out, 2, 54 + pixelBytes);
    putLe32(out, 10, 54);
    putLe32(out, 14, 40);
    putLe32(out, 18, w);
    putLe32(out, 22, h);
    putLe16(out, 26, 1);
    putLe16(out, 28, 32);
    putLe32(out, 34, pixelBytes);
    std::size_t at = 54;
    // A positive height in the header means the bottom row comes first. At four bytes a pixel rows
    // need no padding, so `at` just runs on.
    for (int y = img.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x, at += 4) {
            out[at] = static_cast<std::uint8_t>(qBlue(row[x]));
            out[at + 1] = static_cast<std::uint8_t>(qGreen(row[x]));
            out[at + 2] = static_cast<std::uint8_t>(qRed(row[x]));
            out[at + 3] = static_cast<std::uint8_t>(qAlpha(row[x]));
        }
    }
    return out;
}

QImage imageFromBmpBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    // Decoded up front because each check below falls back to this result.
    const QImage decoded = QImage::fromData(
        bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)), "BMP");
    if (bytes.size() < 54 || tamb::readLe16(bytes.data() + 28) != 32 ||
        tamb::readLe32(bytes.data() + 30) != 0)
        return decoded;
    const std::uint64_t offset = tamb::readLe32(bytes.data() + 10);
    const std::int64_t w = tamb::readLeI32(bytes.data() + 18), h = tamb::readLeI32(bytes.data() + 22);
    // A negative height marks rows stored top-down; its size is the row count.
    const std::int64_t rows = h < 0 ? -h : h;
    // With both sides at most 65535 the byte count below fits easily in 64 bits.
    if (w <= 0 || rows == 0 || w > 65535 || rows > 65535)
        return decoded;
    const std::uint64_t pixelBytes = 4 * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(rows);
    // The offset is tested first, so the subtraction cannot wrap below zero.
    if (offset > bytes.size() || pixelBytes > bytes.size() - offset)
        return decoded;
    const std::uint8_t* pixels = bytes.data() + offset;
    // Writers without alpha leave the fourth bytes all 0 (or all 0xFF); anything else is alpha,
    // also when no pixel is fully opaque (a soft light).
    bool someSet = false, someClear = false;
    for (std::uint64_t i = 3; i < pixelBytes; i += 4) {
        someSet = someSet || pixels[i] != 0;
        someClear = someClear || pixels[i] != 0xFF;
    }
    // Only mixed fourth bytes or a constant value between the two extremes go on as alpha.
    if (!someSet || !someClear)
        return decoded;
    QImage img(static_cast<int>(w), static_cast<int>(rows), QImage::Format_ARGB32);
    if (img.isNull())
        return decoded;
    for (std::int64_t r = 0; r < rows; ++r) {
        // For h = 3 the stored row 0 lands on image row 2; for h = -3 it stays row 0.
        const std::int64_t y = h > 0 ? rows - 1 - r : r;
        const std::uint8_t* p = pixels + 4 * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(r);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
        for (std::int64_t x = 0; x < w; ++x, p += 4)
            line[x] = qRgba(p[2], p[1], p[0], p[3]);
    }
    return img;
}

namespace tamb {

QImage image(const RecTags& tags, int slot)
{
    const std::uint8_t tag = imageTagFor(tags.type, slot);
    if (tag == 0)
        return {};
    const RecTagEntry* e = findTag(tags.typeTags, tag);
    return e ? imageFromBmpBytes(e->value) : QImage{};
}

void setImage(RecTags& tags, int slot, const QImage& picture, bool withAlpha)
{
    const std::uint8_t tag = imageTagFor(tags.type, slot);
    if (tag == 0)
        return;
    if (picture.isNull()) {
        removeTag(tags.typeTags, tag);
        return;
    }
    setTag(tags.typeTags, tag, encode(picture, withAlpha));
}

void setTransparent(RecTags& tags, bool on, bool withAlpha)
{
    const RecTagEntry* flag = findTag(tags.typeTags, 9);
    std::int32_t current = 0;
    // The flag may be stored as a 32-bit number or as one byte; other lengths count as off.
    if (flag && flag->value.size() >= 4)
        current = readLeI32(flag->value.data());
    else if (flag && flag->value.size() == 1)
        current = flag->value[0];
    // Nothing is re-encoded when the state already matches, so a repeated call leaves the pictures
    // untouched.
    if ((current != 0) == on)
        return;
    if (on)
        setTagByte(tags.typeTags, 9, 1);
    else
        removeTag(tags.typeTags, 9);
    for (int slot = 1; slot <= 13; ++slot) {
        const std::uint8_t tag = imageTagFor(tags.type, slot);
        if (tag == 0)
            continue;
        const QImage picture = image(tags, slot);
        if (picture.isNull())
            continue;
        // Works from the stored picture. Switching off makes all pixels opaque, including those
        // that were partly transparent before.
        setTag(tags.typeTags, tag, encode(keyed(picture, on), withAlpha));
    }
}

} // namespace tamb
