// Lamp and drum reel renderers: lamp level changes per second on a 40 x 40 lamp, one fractional
// drum frame with lamps, shading and win lines, and what a 96-step drum costs to set up.
#include "render/fancyreel.h"
#include "render/lampdraw.h"

#include "bench/benchgui.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LampLevelChange40x40(benchmark::State& state)
{
    ensureBenchGuiApp();
    tamb::LayoutLampDef d;
    d.width = d.height = 40;
    d.shape = 4;
    d.hasOffColour = true;
    d.offColour = static_cast<std::int32_t>(0xFF202020u);
    d.colour[0] = static_cast<std::int32_t>(0xFFFFC040u);
    LampDraw lamp;
    if (!lamp.setup(d)) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Neighbouring levels differ, also at the wrap from 90 back to 255, so no call repeats the
    // level before it. The 0 entry also switches the lamp off.
    static constexpr int kLevels[] = {255, 128, 64, 200, 0, 90};
    std::size_t i = 0;
    for (auto _ : state) {
        const int level = kLevels[i++ % 6];
        lamp.setLamp(0, level != 0, level);
        benchmark::DoNotOptimize(lamp.output.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LampLevelChange40x40);

// Describes a drum in which only the step count varies; the pictures are generated noise, so no
// artwork files are needed.
tamb::LayoutFancyReel drum(int steps)
{
    tamb::LayoutFancyReel e;
    e.width = 120;
    e.height = 300;
    e.steps = steps;
    e.lampsShown = true;
    e.mirrored = true;
    e.winLines = 3;
    e.winLineWidth = 2;
    e.borderWidth = 2;
    e.bandPicture = noiseBmp32(80, 896, 7);
    e.lampMask = noiseBmp32(60, 50, 11);
    e.lampMask2 = noiseBmp32(60, 50, 13);
    e.gradientPicture = noiseBmp32(10, 300, 17);
    e.lamps.fill(-2);
    return e;
}

void BM_DrumScrollBy120x300(benchmark::State& state)
{
    ensureBenchGuiApp();
    FancyReelDraw reel;
    if (!reel.setup(drum(96))) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Lights the eight even lamps from 0 to 14 at full level before timing starts, so that the
    // scrolled frames have lit lamps to show.
    for (int i = 0; i < 15; i += 2)
        reel.setLamp(i, true, 255);
    float x = 0.1f;
    for (auto _ : state) {
        reel.scrollBy(x);
        // The amount climbs 0.1, 0.47, 0.84 and so on to 5.28, then starts again at 0.1. None of
        // these fifteen values is whole, so every call scrolls by a fraction.
        x = x > 5.0f ? 0.1f : x + 0.37f;
        benchmark::DoNotOptimize(reel.display.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrumScrollBy120x300)->Unit(benchmark::kMicrosecond);

void BM_DrumSetup96Steps(benchmark::State& state)
{
    ensureBenchGuiApp();
    const tamb::LayoutFancyReel e = drum(96);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh reel each time makes every set-up start from nothing; its destruction is timed
        // as well. The description is built once, outside the loop.
        FancyReelDraw reel;
        benchmark::DoNotOptimize(reel.setup(e));
        // Restarted on each pass, so the MiB counter gives the size of one drum, not a running
        // total. Pixels count four bytes each: a 120 x 300 picture adds 144,000.
        bytes = 0;
        for (const Img32& f : reel.frames)
            bytes += f.pixels.size() * 4;
        for (const Img32* i : {&reel.projection, &reel.lampLayer, &reel.glow, &reel.shading, &reel.winLines,
                               &reel.band, &reel.display})
            bytes += i->pixels.size() * 4;
        bytes += reel.stepMap.size() * 4;
    }
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DrumSetup96Steps)->Unit(benchmark::kMillisecond);

} // namespace
