// The lamp creator's sheet work on a glass of real size: the mode-2 mask from 2000 x 1500 on and
// off sheets (run on every keystroke in its two edits), and pasting the pictures of 300 lamps
// into the sheets (run every time the window is shown).
#include "benchgui.h"
#include "noisepicture.h"

#include "editors/lamp/lampcreator.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

void BM_LampCreatorMaskMode2(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another kind of application object exists");
        return;
    }
    LampCreator lc(nullptr, {});
    lc.offSheet = benchNoisePicture(2000, 1500, 3);
    lc.onSheet = benchNoisePicture(2000, 1500, 5);
    for (auto _ : state) {
        lc.maskFromSheets(2);
        benchmark::DoNotOptimize(lc.maskSheet.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pixels/s"] = benchmark::Counter(2000.0 * 1500.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LampCreatorMaskMode2)->Unit(benchmark::kMillisecond);

// 300 graphic lamps of 40 x 40, half of them transparent, on a 2000 x 1500 glass.
void BM_LampCreatorPaste300Lamps(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another kind of application object exists");
        return;
    }
    struct Lamp {
        LampCreator::Comp c;
        std::map<int, devtool::Bmp32> images;
    };
    std::vector<Lamp> lamps;
    for (int i = 0; i < 300; ++i) {
        Lamp l;
        l.c.type = 4;
        l.c.x = (i % 30) * 60 + 20;
        l.c.y = (i / 30) * 140 + 30;
        l.c.width = l.c.height = 40;
        l.c.bounds = devtool::Rect(l.c.x, l.c.y, l.c.x + 40, l.c.y + 40);
        l.c.imageLamp = true;
        l.c.transparent = i % 2 == 0;
        l.images[1] = benchNoisePicture(40, 40, 100u + static_cast<std::uint32_t>(i));
        l.images[2] = benchNoisePicture(40, 40, 1000u + static_cast<std::uint32_t>(i));
        l.images[3] = benchNoisePicture(40, 40, 5000u + static_cast<std::uint32_t>(i));
        lamps.push_back(std::move(l));
    }
    LampCreator::Host h;
    h.componentCount = [&] { return static_cast<int>(lamps.size()); };
    h.component = [&](int i) { return lamps[static_cast<std::size_t>(i)].c; };
    h.hasLampImage = [&](int i, int s) { return lamps[static_cast<std::size_t>(i)].images.count(s) > 0; };
    h.lampImage = [&](int i, int s) { return lamps[static_cast<std::size_t>(i)].images.at(s); };
    LampCreator lc(nullptr, std::move(h));
    const devtool::Bmp32 glass = benchNoisePicture(2000, 1500, 9);
    for (auto _ : state) {
        state.PauseTiming();
        lc.offSheet = glass;
        lc.onSheet = glass;
        lc.on2Sheet = glass;
        state.ResumeTiming();
        lc.pasteLampImages();
        benchmark::DoNotOptimize(lc.onSheet.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_LampCreatorPaste300Lamps)->Unit(benchmark::kMillisecond);

} // namespace
