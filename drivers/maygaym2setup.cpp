// Building a MAYGAYM2 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include "drivers/tmaygaym2.h"

BoardWiring configureMaygayM2(TMAYGAYM2& driver, const MaygayM2Options& options)
{
    BoardWiring w;
    TMAYGAYM2* d = &driver;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.protocol = options.protocol;
    driver.sndOut.core.init(options.outputRate, TMAYGAYM2::kClock);
    driver.sndOut.pos = 0;

    w.run.clockRate = TMAYGAYM2::kClock;
    w.run.step = [d] { d->step(); };
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TMAYGAYM2::kLampCount;
    w.displays.videoFrame = [d](int& width, int& height) { return d->picture(width, height); };
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&driver.meter);
    w.outputs.triacPort = &driver.triac.value;
    w.sound.fill = [d](int16_t* out, int count) { d->renderSound(out, count); };
    w.persistence.nvram = driver.sram.data();
    w.persistence.nvramLength = static_cast<int32_t>(driver.sram.size());
    return w;
}
