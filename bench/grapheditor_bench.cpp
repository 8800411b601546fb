// The graphic editor's document: painting a dirty rectangle of the view from a large composite,
// at scale 1 and zoomed, recomposing the whole composite of three layers, and one step of a
// colour slider (run on every slider move).
#include "benchgui.h"
#include "noisepicture.h"

#include "editors/colouradjust.h"
#include "editors/graphic/grapheditorimpl.h"
#include "forms/imgview.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// An editor on a 2000 x 2000 picture with two more layers above it.
struct BigDocument {
    devtool::Bmp32 picture = benchNoisePicture(2000, 2000, 7);
    GraphicEditor editor{nullptr, {}};
    GraphicEditor::Impl& d = editor.impl();
    BigDocument()
    {
        editor.edit(&picture, {}, false, {}, {});
        d.NewLayer1Click();
        d.NewLayer1Click();
        for (std::size_t i = 1; i < d.layers.size(); ++i)
            static_cast<grapheditor::LayerComp*>(d.layers[i]->comp)
                ->setImage(benchNoisePicture(2000, 2000, 11 + i));
        editor.window()->hide();
    }
};

void BM_GraphicEditorPaintView(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    BigDocument doc;
    const int scale = static_cast<int>(state.range(0));
    doc.d.view->setScale(static_cast<float>(scale));
    QImage target(256, 256, QImage::Format_RGB32);
    const QRect dirty(600, 600, 256, 256);
    for (auto _ : state) {
        QPainter p(&target);
        p.translate(-dirty.topLeft());
        doc.d.paintView(p, dirty);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_GraphicEditorPaintView)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_GraphicEditorInvalidateWhole(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    BigDocument doc;
    doc.d.scene.changed = nullptr;
    for (auto _ : state) {
        doc.d.scene.invalidate({0, 0, 2000, 2000});
        benchmark::DoNotOptimize(doc.d.scene.composite.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_GraphicEditorInvalidateWhole)->Unit(benchmark::kMillisecond);

// One slider step: a 1024 x 1024 layer adjusted from its base, as BrightnessChange does it.
void BM_GraphicEditorAdjustColours(benchmark::State& state)
{
    const devtool::Bmp32 base = benchNoisePicture(1024, 1024, 3);
    devtool::Bmp32 layer = base;
    for (auto _ : state) {
        devtool::adjustColours(base, layer, 300, 200, 255, 240, 260);
        benchmark::DoNotOptimize(layer.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_GraphicEditorAdjustColours)->Unit(benchmark::kMillisecond);

} // namespace
