// The main window offscreen with the demo machine on its worker: the intervals between painted
// frames over five seconds (mean, 99th percentile, longest) and the longest wait of a tick or a
// paint for the machine's lock, against the worker's slice of 1 ms. On Linux also the window
// thread's waits for a processor between two frames (the scheduler's share of a late frame).
#include "base/testsupport/tempdir.h"
#include "bench/benchgui.h"
#include "demo/mpu4demo.h"
#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"
#include "machine/loader/loadgame.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

// Nanoseconds the calling thread has waited on a run queue so far; -1 where the system does not say.
long long runQueueWaitNs()
{
#if defined(__linux__)
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0, waiting = -1;
    if (in >> running >> waiting)
        return waiting;
#endif
    return -1;
}

void BM_MainWindowDemoOnWorker(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    installGameLoader();
    for (auto _ : state) {
        std::vector<double> intervals, waits;
        double lockWaitMs = 0.0, sliceMs = 0.0, tickMs = 0.0;
        {
            // A copy: the window writes the RAM file and the game's lines beside the game it plays.
            testsupport::TempDir dir;
            MainWindow window(mpu4demo::copyTo(dir.path() + "/").c_str(), nullptr);
            if (!window.mainCabinet->gameLoaded || !window.worker) {
                state.SkipWithError("the demo did not load on a worker");
                return;
            }
            window.show();
            QElapsedTimer clock;
            clock.start();
            qint64 last = -1;
            long long lastWait = -1;
            window.mainCabinet->frameWorkHook = [&](QPainter&) {
                const qint64 now = clock.nsecsElapsed();
                const long long wait = runQueueWaitNs();
                if (last >= 0)
                    intervals.push_back(static_cast<double>(now - last) / 1e6);
                if (lastWait >= 0 && wait >= 0)
                    waits.push_back(static_cast<double>(wait - lastWait) / 1e6);
                last = now;
                lastWait = wait;
            };
            // The boot's turbo (its boot screen is no machine frame) and the first layout fit are
            // left behind before measuring.
            QElapsedTimer boot;
            boot.start();
            while ((window.mainCabinet->clock.turbo || boot.elapsed() < 500) && boot.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            state.counters["boot_s"] = static_cast<double>(boot.elapsed()) / 1000.0;
            intervals.clear();
            waits.clear();
            last = lastWait = -1;
            window.mainCabinet->longestLockWaitNs = 0;
            window.mainCabinet->longestTickNs = 0;
            int ticks = 0;
            window.mainCabinet->tickWorkHook = [&] { ++ticks; };
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
            window.mainCabinet->frameWorkHook = nullptr;
            window.mainCabinet->tickWorkHook = nullptr;
            state.counters["ticks"] = ticks;
            lockWaitMs = static_cast<double>(window.mainCabinet->longestLockWaitNs) / 1e6;
            tickMs = static_cast<double>(window.mainCabinet->longestTickNs) / 1e6;
            sliceMs = static_cast<double>(window.worker->period()) / 1e3;
        }
        defaultMachine().closeGame();
        if (intervals.empty()) {
            state.SkipWithError("no frames");
            return;
        }
        std::sort(intervals.begin(), intervals.end());
        state.counters["frames"] = static_cast<double>(intervals.size());
        state.counters["mean_ms"] =
            std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
        state.counters["p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
        state.counters["max_ms"] = intervals.back();
        state.counters["lock_wait_max_ms"] = lockWaitMs;
        state.counters["tick_work_max_ms"] = tickMs;
        state.counters["slice_ms"] = sliceMs;
        if (!waits.empty()) {
            std::sort(waits.begin(), waits.end());
            state.counters["runq_wait_p99_ms"] = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
            state.counters["runq_wait_max_ms"] = waits.back();
        }
    }
}
BENCHMARK(BM_MainWindowDemoOnWorker)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
