/*
 * Copies pixels a row at a time between a tightly packed vector of words and a QImage, whose rows
 * are reached through its scan lines. Each direction returns its own copy, and input without
 * usable pixels gives an empty result.
 */
#include "editors/lookalike/imageconvert.h"

#include <cstring>

QImage bitmapToQImage(const Img32& image)
{
    // The product is taken in size_t so that large sides do not overflow int. A vector shorter
    // than that would make the row copies read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return QImage();
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * sizeof(std::uint32_t);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    rowBytes);
    return out;
}

Img32 img32FromQImage(const QImage& image)
{
    Img32 out;
    if (image.isNull())
        return out;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.setSize(argb.width(), argb.height(), 0);
    const std::size_t rowBytes = static_cast<std::size_t>(argb.width()) * sizeof(std::uint32_t);
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * argb.width(), argb.constScanLine(y),
                    rowBytes);
    return out;
}
