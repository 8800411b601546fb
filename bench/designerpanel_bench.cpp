// The layout designer panel's live tick: 640 lamps and 40 LED digits read from a fake machine,
// the list of 640 named lamps brought up to date. Idle (nothing changes, nothing is written) and
// with 50 lamps changing every tick. One item per tick.
#include "bench/benchgui.h"
#include "designer/panel.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <set>

namespace {

void BM_DesignerLiveTick(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    const bool changing = state.range(0) != 0;
    QTemporaryDir dir;
    {
        // Every one of the 640 lamps named, so that the list shows them all.
        QFile names(dir.filePath(QStringLiteral("g.placement.tsv")));
        if (!names.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the names file");
            return;
        }
        for (int n = 0; n < 640; ++n)
            names.write(QStringLiteral("lamp\t%1\tLamp name %1\n").arg(n).toUtf8());
    }
    placement::Panel panel(nullptr, placement::Editor{});
    std::set<int> lit;
    int digits[40] = {};
    panel.setMachineReads({[&lit](int lamp) { return lit.count(lamp) != 0; },
                           [&digits](int d) { return d >= 0 && d < 40 ? digits[d] : 0; }});
    panel.setGame(dir.filePath(QStringLiteral("g.gam")).toStdString(), {});
    if (panel.listedNumbers().size() != 640) {
        state.SkipWithError("the list does not hold 640 lamps");
        return;
    }
    for (int n = 0; n < 640; n += 7)
        lit.insert(n);
    digits[3] = 0x7F;
    panel.liveTick();
    int phase = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            ++phase;
            lit.clear();
            for (int k = 0; k < 50; ++k)
                lit.insert((k * 12 + (phase & 1)) % 640);
            state.ResumeTiming();
        }
        panel.liveTick();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DesignerLiveTick)->Arg(0)->Arg(1)->ArgNames({"changing"})->Unit(benchmark::kMicrosecond);

} // namespace
