// Any set of ROM images must place inside the first-generation MPU4 and SCORPION2 images, and
// whatever program they make must run through both memory maps without reaching past a board's
// memory, whatever it writes to the devices.
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion2classic.h"
#include "sound/core/sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> images = romfuzz::splitImages(data, size);
    static Sample engine;
    static uint8_t sampled = 1;

    Mpu4ClassicConfig mpu4Config;
    mpu4Config.engine = &engine;
    mpu4Config.sampledFlag = &sampled;
    mpu4Config.reelType = size > 0 ? data[0] % 7 : 0;
    mpu4Config.extenderType = size > 1 ? data[1] % 5 : 0;
    mpu4Config.ledType = size > 2 ? data[2] % 3 : 0;
    mpu4Config.hopperType = size > 3 ? data[3] % 6 : 0;
    mpu4Config.soundType = size > 4 ? data[4] % 5 : 0;
    mpu4Config.serialLink = size > 5 ? data[5] & 1 : 0;
    auto mpu4 = std::make_unique<TMPU4>("game.", ".", nullptr);
    configureMpu4Classic(*mpu4, mpu4Config, nullptr);
    mpu4->placeRoms(images);
    mpu4->hard_reset();
    for (int i = 0; i < 3000; ++i) {
        mpu4->board.step();
        if (i % 500 == 0)
            mpu4->timerHook(i / 500 % 2);
    }
    romfuzz::check(mpu4->board.page <= 3);

    Scorpion2ClassicConfig sc2Config;
    sc2Config.engine = &engine;
    sc2Config.sampledSound = true;
    auto sc2 = std::make_unique<TSCORPION2>("game.", ".", nullptr);
    configureScorpion2Classic(*sc2, sc2Config, nullptr);
    sc2->placeRoms(images);
    sc2->hard_reset();
    for (int i = 0; i < 3000; ++i)
        sc2->board.step();
    romfuzz::check(sc2->board.sndBank >= 0 && sc2->board.sndBank <= 3);
    return 0;
}
