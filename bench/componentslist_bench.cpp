// The components list refilled and sorted by its number column over a layout of 3,000 records
// (a Background and 2,999 lamps of three lamp numbers each), on the main window offscreen. One
// item per refill.
#include "bench/benchgui.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_ComponentsListRefill(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    MainWindow window(nullptr, nullptr);
    Cabinet& c = *window.mainCabinet;
    c.newLayout(1024, 768);
    for (int i = 1; i < 3000; ++i) {
        tamb::RecTags t = tamb::RecTags::make(4, (i * 37) % 1000, (i * 53) % 740, 20, 20, (i * 7919) % 3000);
        t.setLampSlots({i % 600, (i + 7) % 600, (i + 13) % 600});
        std::optional<tamb::LayoutRecord> r = tamb::encodeRecord(t);
        if (!r) {
            state.SkipWithError("a lamp record does not encode");
            return;
        }
        c.layout.records.push_back(std::move(*r));
    }
    window.setEditMode(true);
    c.refreshAfterRecordEdit(false);
    window.compOpen();
    QTreeWidget* list = window.compListView();
    if (!list) {
        state.SkipWithError("the components list was not built");
        return;
    }
    for (auto _ : state)
        window.compRefresh(true);
    if (list->topLevelItemCount() != 3000)
        state.SkipWithError("the list does not hold 3,000 rows");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ComponentsListRefill)->Unit(benchmark::kMillisecond);

} // namespace
