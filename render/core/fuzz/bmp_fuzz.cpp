// BMP decoding must refuse or decode any bytes without reading outside them or allocating more
// than the size cap allows; what it decodes is then stretched to check the drawing paths too.
#include "render/core/img32.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(const Img32& img)
{
    if (img.isEmpty()) {
        if (!img.pixels.empty())
            std::abort();
        return;
    }
    if (static_cast<std::int64_t>(img.width) * img.height > kMaxImagePixels ||
        img.pixels.size() != static_cast<std::size_t>(img.width) * img.height)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(Img32::fromBmp(data, size));

    // A second pass puts a well-formed header in front of the input, its sizes and bit count
    // taken from the first bytes, so that the pixel paths are reached at once.
    if (size < 6)
        return 0;
    std::vector<std::uint8_t> bmp(54 + (size - 6), 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    const std::int32_t w = 1 + data[0] % 64;
    std::int32_t h = 1 + data[1] % 64;
    if (data[2] & 1)
        h = -h;
    const std::uint16_t bits = (data[2] & 2) ? 32 : 24;
    std::memcpy(&bmp[18], &w, 4);
    std::memcpy(&bmp[22], &h, 4);
    std::memcpy(&bmp[28], &bits, 2);
    std::memcpy(bmp.data() + 54, data + 6, size - 6);
    const Img32 img = Img32::fromBmp(bmp);
    check(img);
    if (img.isEmpty())
        return 0;
    Img32 dst;
    dst.setSize(1 + data[3] % 48, 1 + data[4] % 48, 0xFF102030u);
    gr32::Rect clip{0, 0, dst.width, dst.height};
    const int filter = data[5] % 7;
    dst.transfer({-3, -2, dst.width + 4, dst.height + 1}, clip, img, {0, 0, img.width, img.height}, filter,
                 (data[5] >> 3) % 3, 0, data[3], {});
    return 0;
}
