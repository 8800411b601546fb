// Any set of ROM images must place inside the MPU1 and MPU2 images without reading or writing
// past them, and leave a ROM size that the images can account for.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> images = romfuzz::splitImages(data, size);
    uint64_t total = 0;
    for (const auto& im : images)
        total += im.size();

    auto mpu1 = std::make_unique<TMPU1>("game.", ".", nullptr);
    mpu1->printLines = false;
    mpu1->placeRoms(images);
    romfuzz::check(mpu1->romSize >= 0 && mpu1->romSize <= 0x2000 + 0x800);
    romfuzz::check(mpu1->messages.size() == 1);

    auto mpu2 = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    mpu2->loadRomImages(images);
    romfuzz::check(mpu2->romSize >= 0 &&
                   static_cast<uint64_t>(mpu2->romSize) <= std::max<uint64_t>(total, 0x1800));
    for (int i = 0; i < 200; ++i)
        mpu2->step();
    return 0;
}
