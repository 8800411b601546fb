// Building an MPU1 machine the way the game loader does, so that tests and benchmarks build
// whole machines without a game folder.
#include <cstdio>
#include <string>

#include "base/files.h"
#include "drivers/tmpu1.h"

BoardWiring configureMpu1(TMPU1& driver, const Mpu1Options& options)
{
    driver.printLines = options.print;
    if (options.switchMatrix)
        driver.matrix = options.switchMatrix;
    // An empty variant is skipped silently. An unknown one leaves the set name and variant as they
    // were and is reported in driver.messages, and on stderr too if printing is enabled.
    if (!options.variant.empty()) {
        if (const auto set = TMPU1::findSet(options.variant)) {
            driver.setName = set->name;
            driver.setVariant(set->variant);
        } else {
            char line[400];
            // The name is cut to 200 characters so the fixed text and its final newline still fit
            // in the buffer; the pop_back below relies on that newline being last.
            std::snprintf(
                line, sizeof line,
                "  MPU1: Variant \"%s\" is not a known MPU1 set - the ROMs choose the machine config\n",
                vorn::printable(options.variant).substr(0, 200).c_str());
            if (options.print)
                std::fputs(line, stderr);
            std::string text = line;
            text.pop_back();
            driver.messages.push_back(text);
        }
    }
    driver.applySavedReelPositions(options.reelPositions.empty() ? nullptr : &options.reelPositions);
    driver.setSampleRate(options.outputRate);
    driver.fx = options.effects;
    driver.speaker.smVol = options.soundManager;

    BoardWiring w;
    w.run.clockRate = TMPU1::kClock;
    w.displays.lampCount = TMPU1::kLampCount;
    // The callbacks keep this raw pointer, so the driver must outlive the returned wiring and must
    // not move.
    TMPU1* d = &driver;
    w.displays.lamps = &driver.lamps;
    w.outputs.triacPort = &driver.triac.value;
    w.reels.position = [d](int n) { return n >= 0 && n < 4 ? d->reels[static_cast<size_t>(n)].pos : 0; };
    // maxPos is the highest position, so a reel with maxPos 95 reports 96 steps. Numbers outside 0
    // to 3 report 0 steps here and -1 as the draw position.
    w.reels.steps = [d](int n) { return n >= 0 && n < 4 ? d->reels[static_cast<size_t>(n)].maxPos + 1 : 0; };
    w.reels.drawPosition = [d](int n) {
        return n >= 0 && n < 4 ? static_cast<int>(d->reels[static_cast<size_t>(n)].pos) : -1;
    };
    w.outputs.meterLines = [d = &driver] { return static_cast<int32_t>(d->meterBank.last); };
    w.run.step = [d] { return d->step(); };
    w.sound.fill = [d](int16_t* out, int n) { d->speaker.pull(out, n); };
    return w;
}
