// Segment display updates: a realistic digit's redraw after a state change (one glow blur and one
// pass over the pixels) at the cabinet's display scales, a segment block's one-digit repaint, and
// the polygon filler on its own, in updates per second.
#include "render/core/polyfill.h"
#include "render/sevensegblockdraw.h"
#include "render/sevensegreal.h"

#include <benchmark/benchmark.h>

namespace {

void sevenSegRealStateChange(benchmark::State& state)
{
    tamb::LayoutSevenSeg e;
    e.width = 40, e.height = 60;
    SevenSegReal r;
    if (!r.setup(e, 0, static_cast<float>(state.range(0)), nullptr)) {
        state.SkipWithError("set-up failed");
        return;
    }
    int i = 0;
    constexpr int kPatterns[2] = {0x06, 0x5B}; // 1 and 2: every call is a change
    for (auto _ : state) {
        r.setState(kPatterns[i++ & 1], nullptr);
        benchmark::DoNotOptimize(r.image.pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(r.pixelWidth) * r.pixelHeight;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sevenSegRealStateChange)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMicrosecond);

void sevenSegBlockDigitRepaint(benchmark::State& state)
{
    tamb::LayoutSevenSegBlock e;
    e.width = 320, e.height = 60, e.columns = 8, e.digitWidth = 40, e.digitHeight = 60;
    SevenSegBlockDraw d;
    if (!d.setup(e)) {
        state.SkipWithError("set-up failed");
        return;
    }
    int i = 0;
    constexpr int kPatterns[2] = {0x3F, 0xDB}; // 0 and 2.: five segments and the point change
    for (auto _ : state) {
        d.setDigit(3, kPatterns[i++ & 1], nullptr);
        benchmark::DoNotOptimize(d.output.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(sevenSegBlockDigitRepaint)->Unit(benchmark::kMicrosecond);

void fillPolygonsAA(benchmark::State& state)
{
    Img32 img;
    img.setSize(64, 96, 0xFF000000u);
    const gr32::FixedPolygonList hexagon{{{5 << 16, 40 << 16},
                                          {8 << 16, 37 << 16},
                                          {56 << 16, 37 << 16},
                                          {59 << 16, 40 << 16},
                                          {56 << 16, 43 << 16},
                                          {8 << 16, 43 << 16}}};
    const int q = static_cast<int>(state.range(0));
    for (auto _ : state) {
        gr32::fillPolygonsAA(img, hexagon, 0xFFFF0000u, q, true, 0);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(fillPolygonsAA)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
