// The properties window's preview redraw, which every keystroke in a field runs: the working copy
// re-encoded into a layout of its own, the preview Cabinet's renderers rebuilt and the picture
// drawn. A small lamp and a full-screen Background with a picture.
#include "benchgui.h"
#include "layout/layout.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace {

void runPropertiesPreview(benchmark::State& state, const tamb::RecTags& record, int w, int h)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another kind of application object exists");
        return;
    }
    Cabinet cabinet(static_cast<void*>(nullptr));
    cabinet.layout.makeBlank(1920, 1080, 0x102030);
    if (record.type == 1)
        cabinet.layout.records.clear();
    cabinet.layout.records.push_back(*tamb::encodeRecord(record));
    cabinet.layout.rebuild();
    cabinet.hasLayout = true;
    cabinet.buildComponentRenderers(cabinet.layout);
    cabinet.rebuildComponentIndex();
    ZidProperties props(&cabinet, nullptr);
    props.shownKind = 9;
    props.shownIndex = static_cast<int>(cabinet.layout.records.size()) - 1;
    props.showComponent();
    if (!props.recordDecoded || !props.previewCabinet) {
        state.SkipWithError("the record was not shown");
        return;
    }
    QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
    int x = 0;
    for (auto _ : state) {
        // A keystroke: the field's value changes, the preview is drawn again.
        tamb::setTagInt(props.shownRecord.base, 5, ++x & 0xFF);
        props.renderPreview();
        props.previewCabinet->resize(w, h);
        props.previewCabinet->render(&frame, QPoint(), QRegion(0, 0, w, h), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PropertiesPreviewLamp(benchmark::State& state)
{
    tamb::RecTags lamp = tamb::RecTags::make(4, 300, 200, 17, 17, 10);
    lamp.setLampSlots({10, 11, 12, -2, -2, -2, -2, -2, -2, -2, -2, -2});
    tamb::setTagInt(lamp.typeTags, 4, 0x00FFFF);
    runPropertiesPreview(state, lamp, 17, 17);
}
BENCHMARK(BM_PropertiesPreviewLamp)->Unit(benchmark::kMicrosecond);

void BM_PropertiesPreviewBackground(benchmark::State& state)
{
    tamb::RecTags bg = tamb::RecTags::make(1, 0, 0, 1920, 1080, 0);
    tamb::setTagInt(bg.base, 61, 0);
    const std::vector<std::uint8_t> noise = noiseBmp32(1920, 1080, 7);
    tamb::setTag(bg.typeTags, 3, tamb::Bytes(noise.begin(), noise.end()));
    runPropertiesPreview(state, bg, 1920, 1080);
}
BENCHMARK(BM_PropertiesPreviewBackground)->Unit(benchmark::kMillisecond);

} // namespace
