// Building an MPU2 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <algorithm>
#include <cstdio>
#include <string>

#include "drivers/tmpu2.h"
#include "sound/core/cabineteffects.h"

BoardWiring configureMpu2(TMPU2_20& driver, const Mpu2Options& options)
{
    BoardWiring w;
    w.run.clockRate = TMPU2_20::kClock;
    w.displays.lampCount = TMPU2_20::kLampCount;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    // Without a layoutTag callback the reel type is 0 and the triac setting 3, the same numbers
    // given to the callback as its second argument.
    driver.bbReelType = options.layoutTag ? options.layoutTag(101, 0) : 0;
    driver.mpu2Triac = options.layoutTag ? options.layoutTag(89, 3) : 3;
    // At most three reels are used. Saved positions count only if there is one for each used reel:
    // three reels with two positions pass null, so no partial list is applied.
    const int count = static_cast<int>(std::min<size_t>(options.reels.size(), 3));
    const bool positions = options.reelPositions.size() >= static_cast<size_t>(count);
    if (count > 0)
        driver.reels.applyLayoutReels(kReelFitMpu2, options.reels.data(), count,
                                      positions ? options.reelPositions.data() : nullptr);
    char line[160];
    std::snprintf(line, sizeof line, "  z20 MPU2: BBReelType(101) %d MPU2Triac(89) %d\n", driver.bbReelType,
                  driver.mpu2Triac);
    if (options.print)
        std::fputs(line, stderr);
    std::string text = line;
    // The message list gets the line without its newline, whether or not it was printed.
    text.pop_back();
    w.messages.push_back(text);

    driver.setSampleRate(options.outputRate);
    driver.fx = options.effects;
    driver.speaker.smVol = options.soundManager;

    // The callbacks hold this pointer, so the driver must stay in place for as long as the wiring
    // is used.
    TMPU2_20* d = &driver;
    w.displays.lamps = &driver.lamps;
    w.outputs.triacPort = &driver.triac.value;
    w.reels.position = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].pos : 0; };
    w.reels.steps = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].steps : 0; };
    // A reel number outside 0 to 2 gives -1, since 0 is a valid draw position.
    w.reels.drawPosition = [d](int n) { return n >= 0 && n < 3 ? d->reels.r[n].dispPos : -1; };
    w.run.step = [d] { return d->step(); };
    w.sound.fill = [d](int16_t* out, int n) { d->speaker.pull(out, n); };
    return w;
}
