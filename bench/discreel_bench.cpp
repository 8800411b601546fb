// The disc reel editor's Draw Band on a 512 x 512 disc of 36 stops: one piece turned into each
// wedge through the mask, the fixed-point rotation and the taper of every strip.
#include "editors/disc/discdraw.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DiscReelDrawBand(benchmark::State& state)
{
    tooldisc::DiscDrawing d;
    d.resize(512, 512, true);
    d.settings.stops = 36;
    d.settings.radius = 256;
    d.settings.drawWidth = 20;
    d.settings.drawHeight = 100;
    d.settings.edgeOffset = 2;
    d.settings.fromTop = true;
    d.settings.taper = static_cast<int>(state.range(0));
    Img32 band;
    band.setSize(40, 36 * 40, 0);
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            band.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y * 977 + x * 31);
    d.takeBand(&band);
    for (auto _ : state) {
        d.drawBand();
        benchmark::DoNotOptimize(d.discImage.pixels.data());
    }
}
BENCHMARK(BM_DiscReelDrawBand)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
