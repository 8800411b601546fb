// The reel band editor's load and redraw of ten FlipReels of 56 x 5760 each: every band decoded
// from its record and held, then every strip, the preview, the overlay and the scratchpad drawn;
// and one wheel notch over a long band.
#include "bench/benchgui.h"
#include "editors/reel/reeleditorimpl.h"
#include "layout/layout.h"

#include <QLabel>
#include <QWheelEvent>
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

namespace {

// One notch of the wheel over the strip of an 80 x 5760 band: the band rolled by a symbol and the
// editor's views redrawn, as the wheel event does it.
void BM_ReelEditorWheelNotch(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    tamb::Layout layout;
    tamb::RecTags t = tamb::RecTags::make(toolreel::kReelType, 10, 10, 80, 240, 0);
    tamb::setTagInt(t.typeTags, 4, 72);
    const std::vector<std::uint8_t> bmp = noiseBmp32(80, 5760, 7);
    tamb::setTag(t.typeTags, 14, tamb::Bytes(bmp.begin(), bmp.end()));
    layout.records.push_back(*tamb::encodeRecord(t));
    layout.records.back().id = 1;
    toolreel::ReelEditor::Host host;
    host.layout = [&layout] { return &layout; };
    toolreel::ReelEditor editor(nullptr, std::move(host));
    toolreel::ReelEditor::Impl& d = editor.impl();
    d.loadReels(false);
    if (d.reels.size() != 1 || d.reels[0]->band.height != 5760) {
        state.SkipWithError("the band did not load");
        return;
    }
    QLabel* strip = d.reels[0]->strip;
    d.wheelReel = d.reels[0].get();
    for (auto _ : state) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        benchmark::DoNotOptimize(d.eventFilter(strip, &wheel));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReelEditorWheelNotch)->Unit(benchmark::kMillisecond);

} // namespace
