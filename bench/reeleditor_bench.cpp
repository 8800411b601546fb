// The reel band editor's load and redraw of ten FlipReels of 56 x 5760 each: every band decoded
// from its record and held, then every strip, the preview, the overlay and the scratchpad drawn.
#include "bench/benchgui.h"
#include "editors/reel/reeleditorimpl.h"
#include "layout/layout.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

void BM_ReelEditorLoadAndRefresh(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    tamb::Layout layout;
    for (int n = 0; n < 10; ++n) {
        tamb::RecTags t = tamb::RecTags::make(toolreel::kFlipReelType, 10 + 60 * n, 10, 56, 80, n);
        tamb::setTagInt(t.typeTags, 1, 72);
        const std::vector<std::uint8_t> bmp = noiseBmp32(56, 5760, static_cast<std::uint32_t>(n + 1));
        tamb::setTag(t.typeTags, 8, tamb::Bytes(bmp.begin(), bmp.end()));
        layout.records.push_back(*tamb::encodeRecord(t));
        layout.records.back().id = static_cast<std::uint32_t>(n + 1);
    }
    toolreel::ReelEditor::Host host;
    host.layout = [&layout] { return &layout; };
    toolreel::ReelEditor editor(nullptr, std::move(host));
    toolreel::ReelEditor::Impl& d = editor.impl();
    for (auto _ : state) {
        d.freeReels();
        d.loadReels(false);
        d.refreshViews();
        benchmark::DoNotOptimize(d.reels.size());
    }
    if (d.reels.size() != 10)
        state.SkipWithError("the ten reels did not load");
}
BENCHMARK(BM_ReelEditorLoadAndRefresh)->Unit(benchmark::kMillisecond);

} // namespace
