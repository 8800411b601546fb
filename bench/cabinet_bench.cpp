// The Cabinet: one 1024 x 768 frame of about 200 components with lamps changing between frames,
// and the tick intervals of a Cabinet bound to the demo machine running on a thread of its own.
#include "bench/benchgui.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinecontext.h"
#include "machine/host/ticketmutex.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// A 1024 x 768 front: 180 lamps (logged and polled), 6 reels, the alpha display.
tamb::Layout busyLayout()
{
    tamb::Layout l;
    l.makeBlank(1024, 768, 0x102030);
    for (int i = 0; i < 180; ++i)
        l.records.push_back(
            rigtest::lampRecord(i < 120 ? i : 200 + i, 20 + (i % 20) * 49, 420 + (i / 20) * 36, 40, 28));
    for (int r = 0; r < 6; ++r)
        l.records.push_back(rigtest::reelRecord(r, 40 + r * 160, 100, 120, 280));
    l.records.push_back(rigtest::alphaRecord(300, 20, 420, 50));
    return l;
}

void BM_CabinetFrame(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    rigtest::RigGame g("busy.kpw", true, busyLayout());
    Cabinet cab(g.game.c_str(), nullptr, false);
    TTestRig* rig = testRigOf(defaultMachine());
    if (!cab.gameLoaded || !rig) {
        state.SkipWithError("the test machine did not load");
        return;
    }
    cab.clock.setTurbo(false);
    cab.resize(1024, 768);
    QImage target(1024, 768, QImage::Format_RGB32);
    int frame = 0;
    for (auto _ : state) {
        // Twenty lamps change between two frames, as a chase or a flash does.
        for (int k = 0; k < 20; ++k) {
            const int i = (frame * 20 + k) % 180;
            rig->setLamp(i < 120 ? i : 200 + i, (frame + k) % 2 == 0);
        }
        for (int r = 0; r < 6; ++r)
            rig->reels[static_cast<std::size_t>(r)] = (frame + r) % 96;
        QPainter p(&target);
        cab.paintContent(p);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["components"] = static_cast<double>(cab.lampSlots.size() + cab.reelSlots.size() + 1);
    defaultMachine().closeGame();
}
BENCHMARK(BM_CabinetFrame)->Unit(benchmark::kMillisecond);

// A machine on a thread of 1 ms slices under its lock, a Cabinet bound to it painting each tick:
// the tick intervals over two seconds, their mean and 99th percentile in milliseconds: the demo
// (range 0) and the test machine with the busy front (range 1).
void BM_CabinetBoundTicks(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("another application object exists");
        return;
    }
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    std::error_code ec;
    fs::copy_file(mpu4demo::gamePath(), dir.file("mpu4demo.gam"), ec);
    fs::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"), ec);
    fs::copy_file(mpu4demo::layoutPath(), dir.file("mpu4demo.kpw"), ec);
    rigtest::RigGame rigGame("busy.kpw", true, busyLayout());
    const std::string game = state.range(0) == 0 ? dir.file("mpu4demo.gam") : rigGame.game;
    for (auto _ : state) {
        MachineContext ctx;
        TicketMutex lock;
        Cabinet cab(game.c_str(), nullptr, false, &ctx, &lock);
        if (!cab.gameLoaded) {
            state.SkipWithError(("the game did not load: " + ctx.lastLoadError()).c_str());
            return;
        }
        cab.resize(cab.naturalSize());
        cab.show();
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            const std::int32_t slice = ctx.clockRate() / 1000;
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                {
                    TicketLock held(lock);
                    ctx.runSlice(slice);
                }
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });
        std::vector<double> intervals;
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        cab.tickWorkHook = [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(static_cast<double>(now - last) / 1e6);
            last = now;
        };
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        stop.store(true);
        worker.join();
        cab.tickWorkHook = nullptr;
        if (intervals.empty()) {
            state.SkipWithError("no ticks");
            return;
        }
        std::sort(intervals.begin(), intervals.end());
        state.counters["mean_ms"] =
            std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
        state.counters["p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
        state.counters["ticks"] = static_cast<double>(intervals.size());
        TicketLock held(lock);
        ctx.closeGame();
    }
}
BENCHMARK(BM_CabinetBoundTicks)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
