// Building a SYS85 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/bfm8bit.h"
#include "drivers/setuplog.h"
#include "drivers/tsys85.h"

// Starts from the wiring shared by the 8-bit boards, applies the options to the driver, then sets
// the step, second display and sound callbacks for this machine. The callbacks keep a pointer to
// the driver, which must outlive the wiring.
BoardWiring configureSys85(TSYS85_20& driver, const Sys85Options& options)
{
    BoardWiring w = bfm8bit::boardWiring(driver);
    TSYS85_20* d = &driver;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    driver.dip1 = options.dip1;
    driver.dip2 = options.dip2;
    // With no tag lookup supplied, the option is 0.
    driver.irqOption = options.layoutTag ? options.layoutTag(159, 0) : 0;
    bfm8bit::fitLayoutReels(driver.reels, kReelFitSys85, options.reels, options.reelPositions);
    SetupLog(w, options.print).sayf("  z20 System 85: SYS85Irq(159) %d\n", driver.irqOption);
    driver.fx = options.effects;
    driver.cycles64 = 0;
    driver.pos = 0;
    driver.ayStream.core.init(options.outputRate, TSYS85_20::kClock);
    driver.ayStream.pos = 0;

    // Assigned after the shared wiring is built, so this version is the one that stays.
    w.run.step = [d] { return d->step(); };
    w.displays.secondAlphaChar = [d](int position) -> int {
        if (position < 0 || position >= Z20AstraAlpha::kCells)
            return -1;
        return d->alpha2.shown[static_cast<size_t>(position)];
    };
    w.sound.fill = [d](int16_t* out, int count) { d->renderSound(out, count); };
    return w;
}
