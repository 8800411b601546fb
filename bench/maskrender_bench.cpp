// The lamp mask tool re-renders its whole picture on every mouse move while the user drags the
// origin: one 256 x 256 mask with a wide fade ring, and the reel gradient with a grey ramp.
#include "editors/mask/maskhelpers.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RenderLampMask256(benchmark::State& state)
{
    Img32 image;
    image.setSize(256, 256, 0xFFFFFFFFu);
    int ox = 100;
    for (auto _ : state) {
        devmask::renderLampMask(image, ox, 128, 40, 120, 0xFFFFC080u, 0xFF102030u, 20, 255);
        ox = ox == 100 ? 101 : 100;
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_RenderLampMask256);

void BM_RenderReelGradient256(benchmark::State& state)
{
    Img32 image;
    image.setSize(256, 256, 0xFFFFFFFFu);
    devmask::GradientParams p;
    p.originY = 128;
    p.bandHeight = 30;
    p.fade = 120;
    p.colour = 0xFF80FF40u;
    p.originX = 100;
    p.levelHi = 255;
    for (auto _ : state) {
        benchmark::DoNotOptimize(devmask::renderReelGradient(image, p));
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_RenderReelGradient256);

} // namespace
