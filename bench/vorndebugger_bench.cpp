// The debugger window of the Debug menu and the I/O monitor on the demo machine: one refresh of
// the debugger, stopped, with 400 code lines and 512 memory lines (as they stand, and with the
// dump scrolled each time); one paint of the monitor while the machine runs on its worker (a
// picture is read under one hold of the lock).
#include "base/testsupport/tempdir.h"
#include "bench/benchgui.h"
#include "debugger/core/debugger.h"
#include "debugger/ui/iomonitor.h"
#include "debugger/ui/vorndebugger.h"
#include "demo/mpu4demo.h"
#include "drivers/tmpu4.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinehost.h"
#include "machine/host/machineworker.h"
#include "machine/loader/loadgame.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

bool vornBenchLoadDemo(testsupport::TempDir& dir, MachineHost& host)
{
    std::error_code ec;
    std::filesystem::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"), ec);
    std::filesystem::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"), ec);
    std::filesystem::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"), ec);
    installGameLoader();
    debugger::installHostLink();
    debugger::reset();
    return host.loadGame(dir.file("mpu4demo.gam"));
}

int vornBenchLines(const QPlainTextEdit* view)
{
    return view->toPlainText().count(QLatin1Char('\n'));
}

void BM_VornDebuggerStoppedRefreshDemo(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    if (!vornBenchLoadDemo(dir, host)) {
        state.SkipWithError("the demo game does not load");
        return;
    }
    {
        debugui::VornDebugger dbg;
        // Tall enough that both views reach their most lines.
        dbg.resize(1180, 9600);
        dbg.show();
        QApplication::processEvents();
        dbg.syncCpus(true);
        // range(0) 1: the dump scrolls a line every time, so its 512 lines are laid out anew.
        const bool scroll = state.range(0) != 0;
        for (auto _ : state) {
            if (scroll)
                dbg.memoryAddress ^= 16;
            dbg.refresh();
            benchmark::DoNotOptimize(dbg.memory->document());
        }
        state.counters["code_lines"] = vornBenchLines(dbg.code);
        state.counters["memory_lines"] = vornBenchLines(dbg.memory);
        dbg.close();
    }
    host.closeGame();
    debugger::reset();
}
BENCHMARK(BM_VornDebuggerStoppedRefreshDemo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IoMonitorPaintDemoOnWorker(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    if (!vornBenchLoadDemo(dir, host)) {
        state.SkipWithError("the demo game does not load");
        return;
    }
    {
        debugui::IoMonitor monitor;
        QImage image(monitor.size(), QImage::Format_ARGB32_Premultiplied);
        MachineWorker worker(nullptr, 1000);
        worker.start();
        for (auto _ : state) {
            monitor.render(&image);
            benchmark::DoNotOptimize(image.constBits());
        }
        worker.stop();
    }
    {
        TicketLock held(machineapi::defaultMachineLock());
        host.closeGame();
    }
    debugger::reset();
}
BENCHMARK(BM_IoMonitorPaintDemoOnWorker)->Unit(benchmark::kMillisecond);

} // namespace
