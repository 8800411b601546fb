// The classic debugger window on the demo machine, stopped: one refresh of the whole window (a
// code list of 50 lines, the register edits, the stack, the memory panel and two watch windows)
// and the paint that shows it; and the trace listing of a full ring with register capture.
#include "base/testsupport/tempdir.h"
#include "bench/benchgui.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/watchwin.h"
#include "demo/mpu4demo.h"
#include "forms/form.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include <QAbstractButton>
#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The demo game copied into dir and loaded into the default machine, with the debugger's gate in.
bool loadDemoForBench(benchmark::State& state, const testsupport::TempDir& dir)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return false;
    }
    std::error_code ec;
    std::filesystem::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"), ec);
    std::filesystem::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"), ec);
    std::filesystem::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"), ec);
    installGameLoader();
    debugger::installHostLink();
    debugger::reset();
    if (!defaultMachine().loadGame(dir.file("mpu4demo.gam"))) {
        state.SkipWithError("the demo game does not load");
        return false;
    }
    return true;
}

void BM_DebugFormStoppedRefreshDemo(benchmark::State& state)
{
    testsupport::TempDir dir;
    if (!loadDemoForBench(state, dir))
        return;
    MachineHost& host = defaultMachine();
    {
        debugui::DebugForm form(nullptr, 0, {});
        form.open();
        auto* code = qobject_cast<QListWidget*>(form.form()->find(QStringLiteral("Code")));
        QWidget* window = form.window();
        // Grow the window until the code list holds 50 lines.
        window->resize(window->width(), window->height() + 50 * 15 - code->viewport()->height());
        QApplication::processEvents();
        debugger::setRunMode(0, debugger::kSingleStep);
        host.runSlice(MPU4_20::kClock / 1000);
        debugui::DebugForm::Impl& impl = form.impl();
        impl.createWatch(QStringLiteral("0"), 0, 1, QStringLiteral("Watch"));
        impl.createWatch(QStringLiteral("8000"), 0, 1, QStringLiteral("Watch"));
        QApplication::processEvents();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<QImage> watchImages;
        for (debugui::WatchWin* w : impl.watches)
            watchImages.emplace_back(w->form->window->size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            impl.refresh();
            window->render(&image);
            for (size_t i = 0; i < impl.watches.size(); ++i)
                impl.watches[i]->form->window->render(&watchImages[i]);
            benchmark::DoNotOptimize(image.constBits());
        }
        state.counters["code_lines"] = code->count();
        state.counters["watches"] = double(impl.watches.size());
    }
    host.closeGame();
    debugger::reset();
}
BENCHMARK(BM_DebugFormStoppedRefreshDemo)->Unit(benchmark::kMillisecond);

void BM_DebugFormTraceListingFullRing(benchmark::State& state)
{
    testsupport::TempDir dir;
    if (!loadDemoForBench(state, dir))
        return;
    MachineHost& host = defaultMachine();
    {
        debugui::DebugForm form(nullptr, 0, {});
        form.open();
        debugui::DebugForm::Impl& impl = form.impl();
        if (auto* traceon = qobject_cast<QAbstractButton*>(form.form()->find(QStringLiteral("Traceon"))))
            traceon->click();
        // Run with register capture until the ring is full, then stop.
        for (int ms = 0; ms < 5000 && debugger::traceCount(0) < debugger::kTraceSize; ms += 50)
            host.runSlice(50 * (MPU4_20::kClock / 1000));
        debugger::setRunMode(0, debugger::kSingleStep);
        host.runSlice(MPU4_20::kClock / 1000);
        auto* code = qobject_cast<QListWidget*>(form.form()->find(QStringLiteral("Code")));
        if (debugger::traceCount(0) < debugger::kTraceSize || !code) {
            state.SkipWithError("the trace ring did not fill");
        } else {
            for (auto _ : state) {
                debugger::setRunMode(0, debugger::kStopped);
                impl.showTrace();
                benchmark::DoNotOptimize(code->count());
            }
            state.counters["lines"] = code->count();
        }
    }
    host.closeGame();
    debugger::reset();
}
BENCHMARK(BM_DebugFormTraceListingFullRing)->Unit(benchmark::kMillisecond);

} // namespace
