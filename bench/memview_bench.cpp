// The debugger's memory windows: one paint of a full memory view, and a search of a code ROM for
// a pattern that is not there (every start position compared, the worst case of the hex viewer).
#include "bench/benchgui.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/hexviewer.h"
#include "debugger/ui/memview.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

// Slot 0 over one flat array per space; what a board's read hook costs at least.
void attachFlatTarget(std::vector<uint8_t>& rom)
{
    debugger::DebugTarget t;
    t.kind = 3;
    t.read = [&rom](uint32_t a, int, int) { return a < rom.size() ? int(rom[a]) : -1; };
    t.spaceSize = [&rom](int) -> uint64_t { return rom.size(); };
    debugger::attachTarget(0, std::move(t));
}

void BM_MemViewPaint64x32(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    std::vector<uint8_t> rom(0x100000);
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = uint8_t(i * 7);
    attachFlatTarget(rom);
    QWidget host;
    QScrollBar bar(Qt::Vertical);
    host.resize(88 + 32 * 32 + 16, 64 * 15);
    auto* view = new debugui::MemView(&host, &bar, nullptr, nullptr, 1, 0);
    host.resize(88 + 32 * 32 + 16, 64 * 15);
    view->resize(host.size());
    view->setColumns(32);
    view->setSlot(0);
    view->selectRange(0x40, 100, false);
    QImage image(view->width(), view->height(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["bytes_per_paint"] = 64 * 32;
    debugger::reset();
}
BENCHMARK(BM_MemViewPaint64x32)->Unit(benchmark::kMillisecond);

void BM_HexViewerSearchMiss8MiB(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    std::vector<uint8_t> rom(8u << 20);
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = uint8_t(i * 13 + (i >> 9));
    attachFlatTarget(rom);
    {
        debugui::HexViewer viewer(nullptr, 0);
        auto* edit = qobject_cast<QLineEdit*>(viewer.form->find(QStringLiteral("SearchText")));
        auto* hex = qobject_cast<QAbstractButton*>(viewer.form->find(QStringLiteral("HexSearch")));
        auto* search = qobject_cast<QAbstractButton*>(viewer.form->find(QStringLiteral("Search")));
        hex->click();
        // 0xFF never follows 0xFE 0xFD in this ROM's pattern, so every position is compared.
        edit->setText(QStringLiteral("FEFDFCFB"));
        for (auto _ : state) {
            search->click();
            while (viewer.searching())
                QApplication::processEvents();
        }
        if (viewer.view->selActive)
            state.SkipWithError("the pattern was found");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rom.size()));
    debugger::reset();
}
BENCHMARK(BM_HexViewerSearchMiss8MiB)->Unit(benchmark::kMillisecond);

} // namespace
