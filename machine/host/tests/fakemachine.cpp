/*
 * Puts the fake sample player's maker in place before main, and readies cabinet effects for tests
 * with clips held in memory.
 */
#include "fakemachine.h"

#include "sound/core/soundmanager.h"

void installFakeSamplePlayer()
{
    // The static's initialiser runs once, so a further call leaves a maker set in between
    // untouched.
    static const bool done = [] {
        samplePlayerFactory() = [] { return std::make_unique<FakeSamplePlayer>(); };
        return true;
    }();
    (void)done;
}

namespace {
// Before main, so that even the process's engine is a fake.
const bool installed = (installFakeSamplePlayer(), true);
} // namespace

Z20CabinetEffects* enableEffects(MachineHost& h, std::vector<std::string>& log)
{
    Z20EffectsSetup setup;
    setup.effectsMask = 31;
    Z20CabinetEffects* fx = h.setupEffects([](const std::string&, std::string&) { return false; }, setup);
    fx->mask = 31;
    fx->reelEffects = fx->buttonEffects = fx->coinNoteEffects = fx->meterTriacEffects = true;
    for (Z20SoundManager::SampleData& s : fx->sm->fxSamples) {
        s.data.assign(32, 100); // ends within the first hundredth mixed
        s.rate = 64000;
        s.loaded = 1;
    }
    // The hook holds log by reference, so the vector must live as long as the effects can report.
    fx->sm->logHook = [&log](const char* kind, int index, const std::string&) {
        log.push_back(std::string(kind) + " " + std::to_string(index));
    };
    return fx;
}
