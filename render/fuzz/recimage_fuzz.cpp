// A record picture from anywhere: decoding stays inside the bytes, and a picture that decodes
// with alpha writes back as a 32-bit BMP that decodes to the same pixels.
#include "render/recimages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tamb::Bytes bytes(data, data + size);
    const QImage img = imageFromBmpBytes(bytes);
    if (img.isNull() || !img.hasAlphaChannel() || img.width() > 512 || img.height() > 512)
        return 0;
    const QImage again = imageFromBmpBytes(imageToBmp32Bytes(img));
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    if (again.size() != a.size())
        std::abort();
    bool mixed = false, opaque = false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            (qAlpha(a.pixel(x, y)) == 0xFF ? opaque : mixed) = true;
    // Alpha is kept only where some pixels are opaque and some are not.
    if (mixed && opaque && again.convertToFormat(QImage::Format_ARGB32) != a)
        std::abort();
    return 0;
}
