// Any set of ROM images must place inside the MPU1 and MPU2 images without reading or writing
// past them, and leave a ROM size that the images can account for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The input is split into up to four images at each pair of bytes 0xF0 0x0D.
std::vector<std::vector<uint8_t>> split(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> images(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xF0 && data[i + 1] == 0x0D && images.size() < 4) {
            images.emplace_back();
            ++i;
            continue;
        }
        images.back().push_back(data[i]);
    }
    return images;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> images = split(data, size);
    uint64_t total = 0;
    for (const auto& im : images)
        total += im.size();

    auto mpu1 = std::make_unique<TMPU1>("game.", ".", nullptr);
    mpu1->printLines = false;
    mpu1->placeRoms(images);
    check(mpu1->romSize >= 0 && mpu1->romSize <= 0x2000 + 0x800);
    check(mpu1->messages.size() == 1);

    auto mpu2 = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    mpu2->loadRomImages(images);
    check(mpu2->romSize >= 0 && static_cast<uint64_t>(mpu2->romSize) <= std::max<uint64_t>(total, 0x1800));
    for (int i = 0; i < 200; ++i)
        mpu2->step();
    return 0;
}
