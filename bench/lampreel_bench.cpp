// Lamp and drum reel renderers: lamp level changes per second on a 40 x 40 lamp, one fractional
// drum frame with lamps, shading and win lines, and what a 96-step drum costs to set up.
#include "render/fancyreel.h"
#include "render/lampdraw.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// The lamp's looks draw through the canvas, which needs a QGuiApplication (kept to the end).
void ensureLampGuiApp()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zendry_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

std::vector<std::uint8_t> bmp32(int w, int h, std::uint32_t seed)
{
    std::vector<std::uint8_t> b(54 + static_cast<std::size_t>(w) * h * 4, 0);
    auto put = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(10, 54), put(14, 40), put(18, static_cast<std::uint32_t>(w)), put(22, static_cast<std::uint32_t>(-h));
    b[26] = 1, b[28] = 32;
    for (std::size_t i = 54; i < b.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        put(i, 0xFF000000u | seed >> 8);
    }
    return b;
}

void BM_LampLevelChange40x40(benchmark::State& state)
{
    ensureLampGuiApp();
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
    e.bandPicture = bmp32(80, 896, 7);
    e.lampMask = bmp32(60, 50, 11);
    e.lampMask2 = bmp32(60, 50, 13);
    e.gradientPicture = bmp32(10, 300, 17);
    e.lamps.fill(-2);
    return e;
}

void BM_DrumScrollBy120x300(benchmark::State& state)
{
    ensureLampGuiApp();
    FancyReelDraw reel;
    if (!reel.setup(drum(96))) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 15; i += 2)
        reel.setLamp(i, true, 255);
    float x = 0.1f;
    for (auto _ : state) {
        reel.scrollBy(x);
        x = x > 5.0f ? 0.1f : x + 0.37f;
        benchmark::DoNotOptimize(reel.display.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrumScrollBy120x300)->Unit(benchmark::kMicrosecond);

void BM_DrumSetup96Steps(benchmark::State& state)
{
    ensureLampGuiApp();
    const tamb::LayoutFancyReel e = drum(96);
    std::size_t bytes = 0;
    for (auto _ : state) {
        FancyReelDraw reel;
        benchmark::DoNotOptimize(reel.setup(e));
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
