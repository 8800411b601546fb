// Building a GUAB machine the way the game loader does, so that tests and benchmarks build whole
// machines without a game folder.
#include "drivers/setuplog.h"
#include "drivers/tguab.h"

BoardWiring configureGuab(TGUAB& driver, const GuabOptions& options)
{
    BoardWiring w;
    TGUAB* d = &driver;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.protocol = options.protocol;
    driver.snOut.core.init(options.outputRate, TGUAB::kClock);
    driver.snOut.pos = 0;
    SetupLog(w, options.print).sayf("  GUAB: Protocol %d\n", static_cast<int>(driver.protocol));

    w.run.clockRate = TGUAB::kClock;
    w.run.step = [d] { d->step(); };
    w.displays.lamps = &driver.lamps;
    w.displays.lampCount = TGUAB::kLampCount;
    w.displays.videoFrame = [d](int& width, int& height) { return d->picture(width, height); };
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&driver.meter);
    w.outputs.triacPort = &driver.triac.value;
    w.sound.fill = [d](int16_t* out, int count) { d->renderSound(out, count); };
    w.persistence.nvram = driver.ram0.data();
    w.persistence.nvramLength = static_cast<int32_t>(driver.ram0.size());
    return w;
}
