// The design popup's largest lamp matrix, "Lamp Matrix ( All )": 592 lamps added to a 1024 x 768
// layout of the main window offscreen, with the one refresh at the end. One item per matrix.
#include "bench/benchgui.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LampMatrixAll(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    MainWindow window(nullptr, nullptr);
    Cabinet& c = *window.mainCabinet;
    std::size_t lamps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.newLayout(1024, 768);
        c.menuPoint = QPoint(10, 10);
        const std::size_t before = c.layout.records.size();
        state.ResumeTiming();
        window.addLampMatrix(16, 37, 0, true, true);
        lamps = c.layout.records.size() - before;
    }
    if (lamps != 592)
        state.SkipWithError("the matrix did not add 592 lamps");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LampMatrixAll)->Unit(benchmark::kMillisecond);

} // namespace
