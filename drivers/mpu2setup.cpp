// Building an MPU2 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <algorithm>
#include <cstdio>
#include <string>

#include "drivers/tmpu2.h"
#include "sound/core/cabineteffects.h"

Mpu2HostWiring configureMpu2(TMPU2_20& driver, const Mpu2Options& options)
{
    Mpu2HostWiring w;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.bbReelType = options.layoutTag ? options.layoutTag(101, 0) : 0;
    driver.mpu2Triac = options.layoutTag ? options.layoutTag(89, 3) : 3;
    const int count = static_cast<int>(std::min<size_t>(options.reels.size(), 3));
    const bool positions = options.reelPositions.size() >= static_cast<size_t>(count);
    if (count > 0)
        driver.reels.applyLayoutReels(kReelFitMpu2, options.reels.data(), count,
                                      positions ? options.reelPositions.data() : nullptr);
    char line[160];
    std::snprintf(line, sizeof line, "  z20 MPU2: BBReelType(101) %d MPU2Triac(89) %d\n", driver.bbReelType,
                  driver.mpu2Triac);
    if (options.print)
        std::fputs(line, stdout);
    std::string text = line;
    text.pop_back();
    w.messages.push_back(text);

    driver.setSampleRate(options.outputRate);
    driver.fx = options.effects;
    driver.speaker.smVol = options.soundManager;

    TMPU2_20* d = &driver;
    w.lamps = &driver.lamps;
    w.triacPort = &driver.triac.value;
    w.reelPosition = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].pos : 0; };
    w.reelSteps = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].steps : 0; };
    w.reelDisplay = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].dispPos : -1; };
    w.reelFitted = &driver.reels.fittedMask;
    w.step = [d] { return d->step(); };
    w.soundPull = [d](int16_t* out, int n) { d->speaker.pull(out, n); };
    return w;
}
