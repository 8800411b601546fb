// The editors' bitmap: a blended draw of a picture with every alpha onto another, and a flood
// fill of a large open area, both in pixels per second.
#include "editors/bmp32.h"

#include <benchmark/benchmark.h>

namespace {

devtool::Bmp32 alphaNoise(int w, int h)
{
    devtool::Bmp32 b;
    b.setSize(w, h);
    std::uint32_t s = 2463534242u;
    for (auto& p : b.pixels) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        p = s;
    }
    return b;
}

void BM_Bmp32DrawToBlend(benchmark::State& state)
{
    const int side = 1024;
    devtool::Bmp32 src = alphaNoise(side, side);
    src.drawMode = 1;
    src.masterAlpha = static_cast<int>(state.range(0));
    devtool::Bmp32 dst = alphaNoise(side, side);
    const devtool::Rect all{0, 0, side, side};
    for (auto _ : state) {
        devtool::drawTo(src, dst, all, all);
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Bmp32DrawToBlend)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_Bmp32FloodFill(benchmark::State& state)
{
    const int side = 4096;
    devtool::Bmp32 b;
    b.setSize(side, side);
    std::uint32_t colour = 0xFF000000;
    b.fill(colour);
    for (auto _ : state) {
        // Each pass fills the whole area with a new colour, so nothing needs resetting.
        const std::uint32_t next = colour ^ 0x00FFFFFF;
        b.floodFill(side / 2, side / 2, next, colour, 0);
        colour = next;
        benchmark::DoNotOptimize(b.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_Bmp32FloodFill)->Unit(benchmark::kMillisecond);

} // namespace
